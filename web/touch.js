// Touch screens: a tablet or a phone has no keyboard, so the page shows one
// of big keys beside or below the picture. A tap on a key is handed to the
// page as the keydown event a keyboard's key gives (index.html passes it on
// to keys.js): the toy cannot tell the two apart, so pictures, activities,
// the keyboard buffer of 15 and the same-key rule work as on a keyboard.
//
// Many fingers and whole palms at once are the normal case: each new touch
// point is one key press, and no gesture (zoom, scroll, text selection,
// context menu, pull-to-refresh) reaches the browser. Esc is not on the
// child's keyboard: a grown-up holds the marked corner for 3 seconds.
// A keyboard still works; its first key hides the on-screen one, and a
// touch brings it back. The screen stays awake while the toy plays.
//
// index.html asks fit() where the picture goes and says "Touch to play"
// on the start card when `screen` is true.
(function () {
    'use strict';

    // The smallest key: the common touch target for a finger, and bigger
    // than a small child's fingertip. Keys grow with the room there is,
    // up to kMaxKeyPx.
    const kMinKeyPx = 48;
    const kMaxKeyPx = 120;
    const kGapPx = 6;
    const kPadPx = 6;
    const kHoldMs = 3000;       // Esc: how long a grown-up holds the corner
    const kCornerPx = 64;
    const kPressShownMs = 140;  // how long a key looks pressed after a tap
    // The picture keeps whole multiples of its pixels (crisp lines of equal
    // width) unless that would cost it more than a quarter of its size: on
    // a phone of 3 device pixels per CSS pixel, 1:1 would be a postage stamp.
    const kWholeMultipleAtLeast = 0.75;
    const kPictureWidth = 640;
    const kPictureHeight = 480;

    // The keys, in the rows of a keyboard. Letters give the small letter,
    // as a keyboard's key does without Shift (a capital S erases in Write).
    const kSvg = (path) => `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${path}"/></svg>`;
    const kArrow = 'M12 2 L22 13 H16 V22 H8 V13 H2 Z';
    const kSpecial = {
        Up: {key: 'ArrowUp', code: 'ArrowUp', html: kSvg(kArrow), name: 'up', kind: 'arrow'},
        Down: {key: 'ArrowDown', code: 'ArrowDown', html: kSvg(kArrow), name: 'down', kind: 'arrow', turn: 180},
        Left: {key: 'ArrowLeft', code: 'ArrowLeft', html: kSvg(kArrow), name: 'left', kind: 'arrow', turn: 270},
        Right: {key: 'ArrowRight', code: 'ArrowRight', html: kSvg(kArrow), name: 'right', kind: 'arrow', turn: 90},
        Home: {key: 'Home', code: 'Home', html: 'Home', name: 'Home', kind: 'arrow', small: true},
        End: {key: 'End', code: 'End', html: 'End', name: 'End', kind: 'arrow', small: true},
        Enter: {key: 'Enter', code: 'Enter', name: 'Enter', kind: 'control',
                html: kSvg('M18 3 H22 V15 H9 V20 L1 12.5 L9 5 V10 H18 Z')},
        Backspace: {key: 'Backspace', code: 'Backspace', name: 'Backspace', kind: 'control',
                    html: kSvg('M8 4 H23 V20 H8 L1 12 Z M11 8 L18 16 M18 8 L11 16')},
        Space: {key: ' ', code: 'Space', html: kSvg('M2 9 V16 H22 V9'), name: 'Space', kind: 'control'},
        '/': {key: '/', code: 'Slash', html: '/', name: '/', kind: 'control'},
        '#': {key: '#', code: 'Digit3', shift: true, html: '#', name: '#', kind: 'control'},
    };
    const kLetterRows = ['QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'];

    function keyOf(id) {
        if (kSpecial[id]) return kSpecial[id];
        if (/^[0-9]$/.test(id)) return {key: id, code: 'Digit' + id, html: id, name: id, kind: 'digit'};
        const row = kLetterRows.findIndex((letters) => letters.includes(id));
        return {key: id.toLowerCase(), code: 'Key' + id, html: id, name: id, kind: 'letters' + row};
    }

    // The three arrangements, as grids of key names: a name repeated over
    // neighbouring cells makes one big key, '.' is an empty cell. Below the
    // picture, wide (a landscape tablet, a window) or narrow (a phone held
    // upright); or split into two halves on either side of the picture (a
    // phone held sideways, where a keyboard below would leave the picture a
    // strip).
    const kForms = [
        {name: 'wide', place: 'below', blocks: [[
            '1 2 3 4 5 6 7 8 9 0 Backspace',
            'Q W E R T Y U I O P #',
            'A S D F G H J K L / Enter',
            'Z X C V B N M Home Up End Enter',
            'Space Space Space Space Space Space Space Left Down Right Enter',
        ]]},
        {name: 'narrow', place: 'below', blocks: [[
            '1 2 3 4 5 6',
            '7 8 9 0 Backspace Backspace',
            'Q W E R T Y',
            'U I O P / #',
            'A S D F G H',
            'J K L Enter Enter Enter',
            'Z X C V B N',
            'M . . Home Up End',
            'Space Space Space Left Down Right',
        ]]},
        {name: 'split', place: 'beside', blocks: [[
            '1 2 3 4 5',
            'Q W E R T',
            'A S D F G',
            'Z X C V B',
            '# / Space Space Space',
        ], [
            '6 7 8 9 0',
            'Y U I O P',
            'H J K L Backspace',
            'N M Home Up End',
            'Enter Enter Left Down Right',
        ]]},
    ].map((form) => Object.assign(form, {blocks: form.blocks.map(gridOf)}));

    // {columns, rows, cells: [{id, column, row, columns, rows}]}, 1-based.
    function gridOf(lines) {
        const spans = new Map();
        lines.forEach((line, row) => line.split(' ').forEach((id, column) => {
            if (id === '.') return;
            const span = spans.get(id) || {id, column: column + 1, row: row + 1, lastColumn: 0, lastRow: 0};
            span.lastColumn = Math.max(span.lastColumn, column + 1);
            span.lastRow = Math.max(span.lastRow, row + 1);
            spans.set(id, span);
        }));
        return {
            columns: lines[0].split(' ').length,
            rows: lines.length,
            cells: [...spans.values()].map((s) => ({
                id: s.id, column: s.column, row: s.row,
                columns: s.lastColumn - s.column + 1, rows: s.lastRow - s.row + 1})),
        };
    }

    // The room keys of size px take, with their gaps and the block's edge.
    function span(count, px) { return count * px + (count - 1) * kGapPx + 2 * kPadPx; }

    // The picture's scale (CSS px per screen pixel) in a box of the room given.
    function pictureScale(roomWidth, roomHeight, width, height) {
        const ratio = window.devicePixelRatio || 1;
        const largest = Math.min(roomWidth / width, roomHeight / height);
        const whole = Math.floor(largest * ratio + 1e-9) / ratio;
        return whole > 0 && whole >= kWholeMultipleAtLeast * largest ? whole : Math.max(0, largest);
    }

    // Where everything goes in a window of width x height CSS px: the form
    // that leaves the biggest picture with keys of at least kMinKeyPx.
    function layout(width, height) {
        let best = null;
        for (const form of kForms) {
            const grids = form.blocks;
            let room = null;
            if (form.place === 'below') {
                const g = grids[0];
                if (span(g.columns, kMinKeyPx) > width) continue;
                room = {width: width, height: height - span(g.rows, kMinKeyPx)};
            } else {
                const sides = grids.reduce((sum, g) => sum + span(g.columns, kMinKeyPx), 0);
                if (grids.some((g) => span(g.rows, kMinKeyPx) > height)) continue;
                room = {width: width - sides, height: height};
            }
            if (room.width <= 0 || room.height <= 0) continue;
            const scale = pictureScale(room.width, room.height, kPictureWidth, kPictureHeight);
            if (best === null || scale > best.scale) best = {form, scale};
        }
        if (best === null) return null;  // a window too small for keys of kMinKeyPx
        const form = best.form;
        const pictureWidth = kPictureWidth * best.scale;
        const pictureHeight = kPictureHeight * best.scale;
        const out = {form: form.name, blocks: [], picture: null};
        if (form.place === 'below') {
            const g = form.blocks[0];
            const keysHeight = Math.min(height - pictureHeight, span(g.rows, kMaxKeyPx));
            out.picture = {left: 0, top: 0, width: width, height: height - keysHeight};
            out.blocks.push({left: 0, top: height - keysHeight, width: width, height: keysHeight});
        } else {
            const sideWidth = (width - pictureWidth) / 2;
            out.picture = {left: sideWidth, top: 0, width: pictureWidth, height: height};
            form.blocks.forEach((g, i) => {
                const w = Math.min(sideWidth, span(g.columns, kMaxKeyPx));
                const h = Math.min(height, span(g.rows, kMaxKeyPx));
                out.blocks.push({left: i === 0 ? sideWidth - w : width - sideWidth,
                                 top: height - h, width: w, height: h});
            });
        }
        return out;
    }

    // --- the page's parts ------------------------------------------------------

    const kStyle = `
        html, body { touch-action: none; overscroll-behavior: none; -webkit-user-select: none;
                     user-select: none; -webkit-touch-callout: none; -webkit-tap-highlight-color: transparent; }
        #touch-keys { position: fixed; inset: 0; pointer-events: none; }
        #touch-keys .block { position: absolute; box-sizing: border-box; display: grid; gap: ${kGapPx}px;
                             padding: ${kPadPx}px; pointer-events: auto; }
        #touch-keys .key { display: flex; align-items: center; justify-content: center;
                           border-radius: 14%; border: 2px solid #000; border-bottom-width: 6px;
                           color: #000; font-weight: 800; font-family: system-ui, sans-serif;
                           line-height: 1; box-sizing: border-box; min-width: ${kMinKeyPx}px;
                           min-height: ${kMinKeyPx}px; transition: transform 60ms, filter 60ms; }
        #touch-keys .key svg { width: 55%; height: 55%; fill: currentColor; stroke: currentColor; }
        #touch-keys .key svg path { stroke-width: 0; }
        #touch-keys .key[data-key="Backspace"] svg path { stroke: #fff; stroke-width: 2.4px; paint-order: fill; }
        #touch-keys .key[data-key="Space"] svg path { fill: none; stroke-width: 2.4px; }
        #touch-keys .key.small { font-size: calc(var(--key-font) * 0.55); }
        #touch-keys .key.down { transform: translateY(3px) scale(0.92); filter: brightness(1.35);
                                border-bottom-width: 2px; }
        #touch-keys .digit { background: #ffff55; }
        #touch-keys .letters0 { background: #55ffff; }
        #touch-keys .letters1 { background: #55ff55; }
        #touch-keys .letters2 { background: #ff55ff; }
        #touch-keys .arrow { background: #ff5555; }
        #touch-keys .control { background: #ffffff; }
        #touch-esc { position: fixed; width: ${kCornerPx}px; height: ${kCornerPx}px; box-sizing: border-box;
                     border-radius: 0 0 0 100%; display: flex; align-items: flex-start; justify-content: flex-end;
                     padding: 8px 8px 0 0; font: 700 14px system-ui, sans-serif; color: #fff;
                     background: conic-gradient(from 180deg at 100% 0, #ff5555 calc(var(--held, 0) * 90deg),
                                                #555555 0 90deg, transparent 0); }
    `;

    const canvases = [...document.querySelectorAll('canvas')];
    const startCard = document.getElementById('start');
    const endCard = document.getElementById('end');
    const keysBox = document.createElement('div');
    keysBox.id = 'touch-keys';
    keysBox.hidden = true;
    const corner = document.createElement('div');
    corner.id = 'touch-esc';
    corner.hidden = true;
    corner.textContent = 'Esc';
    corner.title = 'Hold 3 seconds for Esc';
    const style = document.createElement('style');
    style.textContent = kStyle;
    document.head.appendChild(style);
    // Under the cards, which cover the whole page while they show.
    document.body.insertBefore(keysBox, startCard);
    document.body.insertBefore(corner, startCard);

    const touch = window.poboTouch = {
        // A touch screen: the page offers "Touch to play" and shows the keys
        // from the start (a touch anywhere shows them too).
        screen: navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches,
        shown: false,   // the on-screen keys are up
        form: null,     // which arrangement they have
        fit: fit,
    };

    let builtForm = null;

    function build(form) {
        keysBox.textContent = '';
        for (const grid of kForms.find((f) => f.name === form).blocks) {
            const block = document.createElement('div');
            block.className = 'block';
            block.style.gridTemplateColumns = `repeat(${grid.columns}, 1fr)`;
            block.style.gridTemplateRows = `repeat(${grid.rows}, 1fr)`;
            for (const cell of grid.cells) {
                const key = keyOf(cell.id);
                const element = document.createElement('div');
                element.className = 'key ' + key.kind + (key.small ? ' small' : '');
                element.dataset.key = cell.id;
                element.setAttribute('role', 'button');
                element.setAttribute('aria-label', key.name);
                element.innerHTML = key.html;
                if (key.turn) element.firstChild.style.transform = `rotate(${key.turn}deg)`;
                element.style.gridColumn = `${cell.column} / span ${cell.columns}`;
                element.style.gridRow = `${cell.row} / span ${cell.rows}`;
                block.appendChild(element);
            }
            keysBox.appendChild(block);
        }
        builtForm = form;
    }

    function place(element, box) {
        element.style.left = box.left + 'px';
        element.style.top = box.top + 'px';
        element.style.width = box.width + 'px';
        element.style.height = box.height + 'px';
    }

    // Places the picture and the keys. False when the keys are not up: the
    // page then places the picture as it always does.
    function fit() {
        const plan = touch.shown ? layout(window.innerWidth, window.innerHeight) : null;
        keysBox.hidden = corner.hidden = plan === null;
        touch.form = plan === null ? null : plan.form;
        if (plan === null) {
            for (const canvas of canvases) canvas.style.position = canvas.style.left = canvas.style.top = '';
            return false;
        }
        if (builtForm !== plan.form) build(plan.form);
        [...keysBox.children].forEach((block, i) => {
            place(block, plan.blocks[i]);
            const grid = kForms.find((f) => f.name === plan.form).blocks[i];
            const keyPx = Math.min((plan.blocks[i].width - 2 * kPadPx) / grid.columns,
                                   (plan.blocks[i].height - 2 * kPadPx) / grid.rows);
            block.style.setProperty('--key-font', Math.round(keyPx * 0.5) + 'px');
            block.style.fontSize = Math.round(keyPx * 0.5) + 'px';
        });
        const room = plan.picture;
        // The picture's edges on device pixels: at a scale of no whole
        // number of device pixels (a phone's 1170 across for 640), its size
        // is cut to the device pixel below, its shape kept to within one.
        const ratio = window.devicePixelRatio || 1;
        const toDevicePixel = (px) => Math.floor(px * ratio + 1e-6) / ratio;
        for (const canvas of canvases) {
            const scale = pictureScale(room.width, room.height, canvas.width, canvas.height);
            const width = toDevicePixel(canvas.width * scale);
            const height = toDevicePixel(width * canvas.height / canvas.width);
            canvas.style.position = 'fixed';
            place(canvas, {left: room.left + Math.floor((room.width - width) / 2),
                           top: room.top + Math.floor((room.height - height) / 2), width, height});
        }
        corner.style.left = (room.left + room.width - kCornerPx) + 'px';
        corner.style.top = room.top + 'px';
        return true;
    }

    // The page lays itself out again (index.html's fit, then ours).
    function refit() { window.dispatchEvent(new Event('resize')); }

    function showKeys(up) {
        if (touch.shown === up) return;
        touch.shown = up;
        refit();
    }

    // --- keys ------------------------------------------------------------------

    // Into the toy as a keyboard's key goes: the page's keydown handling.
    function send(key) {
        const init = {key: key.key, code: key.code, shiftKey: !!key.shift, bubbles: true, cancelable: true};
        window.dispatchEvent(new KeyboardEvent('keydown', init));
        window.dispatchEvent(new KeyboardEvent('keyup', init));
    }

    function press(element) {
        send(keyOf(element.dataset.key));
        element.classList.add('down');
        clearTimeout(element.pressTimer);
        element.pressTimer = setTimeout(() => element.classList.remove('down'), kPressShownMs);
    }

    const playing = () => window.pobo && window.pobo.state === 'running';

    // --- Esc: holding the corner ---------------------------------------------

    let hold = null;  // {pointerId, startMs, timer, sent}

    function startHold(event) {
        if (hold !== null) return;
        hold = {pointerId: event.pointerId, startMs: performance.now(), sent: false,
                timer: setTimeout(() => {
                    hold.sent = true;
                    if (playing()) send({key: 'Escape', code: 'Escape'});
                }, kHoldMs)};
        requestAnimationFrame(showHold);
    }

    function showHold() {
        const held = hold === null ? 0 : Math.min(1, (performance.now() - hold.startMs) / kHoldMs);
        corner.style.setProperty('--held', hold !== null && hold.sent ? 1 : held);
        if (hold !== null) requestAnimationFrame(showHold);
    }

    function endHold(event) {
        if (hold === null || event.pointerId !== hold.pointerId) return;
        clearTimeout(hold.timer);
        hold = null;
        corner.style.setProperty('--held', 0);
    }

    // --- touches ---------------------------------------------------------------

    document.addEventListener('pointerdown', (event) => {
        const byTouch = event.pointerType === 'touch' || event.pointerType === 'pen';
        if (byTouch && !touch.shown) {
            // The touch that brings the keys back presses none of them.
            showKeys(true);
            return;
        }
        const target = event.target instanceof Element ? event.target : null;
        if (target === null || target.closest('.card')) return;
        if (target.closest('#touch-esc')) {
            event.preventDefault();
            startHold(event);
            return;
        }
        const key = target.closest('#touch-keys .key');
        if (key !== null) {
            event.preventDefault();
            if (playing()) press(key);
        }
    }, true);

    document.addEventListener('pointerup', (event) => {
        endHold(event);
        // The first tap starts the toy, with sound and full screen: a tap
        // lets a page have them as it ends (pointerup), and its click never
        // comes, the touch being kept from the browser.
        const byTouch = event.pointerType === 'touch' || event.pointerType === 'pen';
        if (byTouch && !startCard.hidden && event.target instanceof Element && event.target.closest('#start')) {
            startCard.click();
        }
    }, true);
    document.addEventListener('pointercancel', endHold, true);

    // Nothing of a touch reaches the browser (scrolling, zooming, pulling
    // to refresh), except on a button of the cards, which must get its click.
    for (const type of ['touchstart', 'touchmove']) {
        document.addEventListener(type, (event) => {
            const onButton = type === 'touchstart' && event.target instanceof Element && event.target.closest('button');
            if (event.cancelable && !onButton) event.preventDefault();
        }, {passive: false, capture: true});
    }
    for (const type of ['contextmenu', 'selectstart', 'dblclick', 'gesturestart', 'dragstart']) {
        document.addEventListener(type, (event) => event.preventDefault(), true);
    }
    // A pinch on a touchpad arrives as a wheel with Ctrl held.
    window.addEventListener('wheel', (event) => {
        if (event.ctrlKey) event.preventDefault();
    }, {passive: false, capture: true});

    // A real keyboard's key puts the on-screen keys away.
    window.addEventListener('keydown', (event) => {
        if (event.isTrusted) showKeys(false);
    }, true);

    // --- the screen stays awake while the toy plays ------------------------------

    let wakeLock = null;
    let asking = false;

    function keepAwake() {
        const wanted = startCard.hidden && endCard.hidden && document.visibilityState === 'visible';
        if (!wanted) {
            if (wakeLock !== null) wakeLock.release().catch(() => {});
            wakeLock = null;
            return;
        }
        if (wakeLock !== null || asking || !navigator.wakeLock) return;
        asking = true;
        navigator.wakeLock.request('screen').then((lock) => {
            asking = false;
            wakeLock = lock;
            lock.addEventListener('release', () => {
                if (wakeLock === lock) wakeLock = null;
            });
            keepAwake();  // the toy may have ended meanwhile
        }, () => {
            asking = false;  // not allowed here (a battery saver, a frame): the screen may sleep
        });
    }
    // The cards show while the toy is not playing.
    new MutationObserver(keepAwake).observe(startCard, {attributes: true, attributeFilter: ['hidden']});
    new MutationObserver(keepAwake).observe(endCard, {attributes: true, attributeFilter: ['hidden']});
    // A lock ends when the page is hidden; it is asked for again on return.
    document.addEventListener('visibilitychange', keepAwake);

    touch.shown = touch.screen;
    if (touch.screen) {
        const help = startCard.querySelector('small');
        if (help) help.innerHTML = 'Every key shows a picture, plays a tune or starts a game.<br>' +
                                   'Grown-ups quit by holding the Esc corner for 3 seconds, then Y.';
    }
})();
