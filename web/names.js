// The child's names for the greeting and the V picture, from the page's
// address: index.html#names=ANNA,BEN (what follows # never leaves the
// browser). The page remembers them for the next visit; #names= with
// nothing after it forgets them. The names that count: those in the
// address, else the remembered ones, else those built into the toy.
//
// The toy checks them itself (src/hosts/web/names.cpp): they go to it as
// the address writes them, and names it refuses leave it the built-in ones.
// The page asks the same check as soon as the toy's code is there, to say
// on the start card why the names are not used.
//
// index.html starts each run with args() as the program's arguments.
(function () {
    'use strict';

    const kStoreKey = 'pobo-klimpa-names';
    const startCard = document.getElementById('start');

    // Storage can be switched off or full: then nothing is remembered.
    function stored(change) {
        try {
            return change(window.localStorage);
        } catch (error) {
            return null;
        }
    }

    const names = window.poboNames = {
        text: null,          // the names as the address writes them; null: the built-in ones
        from: 'build',       // address, remembered or build
        note: '',            // why the names given were not used
        checked: null,       // a promise, settled when the toy has checked them
        args: () => (names.text === null ? [] : [names.text]),
    };

    // The value of names= in the fragment, still as the address writes it.
    const namesIn = (fragment) => /(?:^#|&)names=([^&]*)/.exec(fragment);
    const given = namesIn(location.hash);
    // A browser does not load the page again for a new fragment: the names
    // written into the address of an open page would wait for a reload.
    window.addEventListener('hashchange', () => {
        const now = namesIn(location.hash);
        if ((now === null) !== (given === null) || (now !== null && now[1] !== given[1])) location.reload();
    });
    if (given !== null && given[1] === '') {
        stored((storage) => storage.removeItem(kStoreKey));
    } else if (given !== null) {
        names.text = given[1];
        names.from = 'address';
    } else {
        const remembered = stored((storage) => storage.getItem(kStoreKey));
        if (typeof remembered === 'string' && remembered !== '') {
            names.text = remembered;
            names.from = 'remembered';
        }
    }

    function showNote(text) {
        names.note = text;
        const note = document.createElement('p');
        note.id = 'names-note';
        note.textContent = text;
        note.style.cssText = 'margin: 0.5em 1em; padding: 0.3em 0.8em; background: #000; color: #ffff55; font-size: 18px;';
        startCard.insertBefore(note, startCard.querySelector('small'));
    }

    // A module of its own, only to ask it; the toy's runs get fresh ones.
    function check(text) {
        return window.poboLoading.then((files) => files.create({
            canvas: document.createElement('canvas'),
            textCanvas: document.createElement('canvas'),
            instantiateWasm: function (imports, receiveInstance) {
                WebAssembly.instantiate(files.compiled, imports).then((instance) => receiveInstance(instance));
                return {};
            },
        })).then((module) => module.ccall('pobo_check_names', 'string', ['string'], [text]));
    }

    if (names.text === null) {
        names.checked = Promise.resolve();
        return;
    }
    const text = names.text;
    names.checked = check(text).then((reason) => {
        if (reason === '') {
            if (names.from === 'address') stored((storage) => storage.setItem(kStoreKey, text));
            return;
        }
        if (names.from === 'remembered') stored((storage) => storage.removeItem(kStoreKey));
        names.text = null;
        showNote(`The names ${names.from === 'address' ? 'in the address' : 'remembered'} ` +
                 `are not used (${reason}): the toy plays with its own.`);
    }, () => {
        // No module to ask (the page says why): the toy checks them anyway.
    });
})();
