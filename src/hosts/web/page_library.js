// The page's side of the web host: the functions of page.h. Linked into the
// module with --js-library. They read and write what the page and the host
// share on the Module object:
//   canvas          the <canvas> the graphics screen (640x480) is drawn on
//   textCanvas      the <canvas> for the text screen (640x400); the one not
//                   in use is hidden
//   audioContext    the page's AudioContext (running, or still starting),
//                   or none for silence
//   startTimeS      what time() gives at the start, when the page fixes it
//   keepLogs        keep keyLog and toneLog (tests)
//   onScreenChange(canvas), onFrame(rgba, w, h, hash), onEnded(status)   the page's hooks
//   originMs        performance.now() when the program started
//   longestHoldMs   the longest the program has kept the page from its turn
//   worstBehindMs   the furthest real time has run ahead of the machine clock

mergeInto(LibraryManager.library, {
    $PoboPage: {
        // Sound is scheduled this far behind the program, so that a change
        // still lies ahead of the audio clock when it reaches Web Audio even
        // though the program ran a little late (the host lets it fall at
        // most 25 ms behind, see web_host.cpp).
        kLeadS: 0.05,
        // When the audio clock has drifted this far from the page's clock
        // (their crystals differ), the two are tied anew while the speaker
        // is silent.
        kMaxDriftS: 0.02,
        // Changes kept at most while the audio context is still starting.
        kMostWaiting: 256,
        speaker: null,
        waiting: [],
        listening: false,
        anchor: null,
        channel: null,
        turns: [],
        resumedAt: null,
        divisor: 0,  // the speaker's state: silent at the start

        // The program hands the page its turn: how long did it keep it?
        noteHold: function () {
            if (PoboPage.resumedAt === null) return;
            var held = performance.now() - PoboPage.resumedAt;
            if (!(Module.longestHoldMs >= held)) Module.longestHoldMs = held;
        },
        // wakeUp, noting when the program has the page again.
        resumer: function (wakeUp) {
            return function () {
                PoboPage.resumedAt = performance.now();
                wakeUp();
            };
        },

        // Runs the callback in a task of its own, without a timer's delay.
        nextTurn: function (callback) {
            if (PoboPage.channel === null) {
                PoboPage.channel = new MessageChannel();
                PoboPage.channel.port1.onmessage = function () { PoboPage.turns.shift()(); };
            }
            PoboPage.turns.push(callback);
            PoboPage.channel.port2.postMessage(0);
        },

        // Schedules a change of the speaker at pageMs on the page's clock
        // (ms since the program started). Gives
        // {audioS: the audio time it was scheduled at, late: it had to play
        // at once instead, anchored: the clocks were tied anew for it}, or
        // null without sound. While the audio context is still starting (the
        // page resumes it on the first key, as the program starts), the
        // changes wait for it and the object is filled in once it runs.
        play: function (pageMs, divisor) {
            var context = Module.audioContext;
            if (!context || context.state === 'closed') return null;
            var scheduled = {audioS: null, late: false, anchored: false};
            if (context.state !== 'running') {
                if (!PoboPage.listening) {
                    PoboPage.listening = true;
                    context.addEventListener('statechange', PoboPage.playWaiting);
                }
                // A context that never starts keeps only the latest changes.
                if (PoboPage.waiting.length >= PoboPage.kMostWaiting) PoboPage.waiting.shift();
                PoboPage.waiting.push({pageMs: pageMs, divisor: divisor, scheduled: scheduled});
                return scheduled;
            }
            PoboPage.playWaiting();
            PoboPage.schedule(pageMs, divisor, scheduled);
            return scheduled;
        },
        playWaiting: function () {
            if (Module.audioContext.state !== 'running') return;
            var waiting = PoboPage.waiting;
            PoboPage.waiting = [];
            for (var i = 0; i < waiting.length; ++i) {
                PoboPage.schedule(waiting[i].pageMs, waiting[i].divisor, waiting[i].scheduled);
            }
        },
        schedule: function (pageMs, divisor, scheduled) {
            var context = Module.audioContext;
            if (PoboPage.speaker === null) {
                PoboPage.speaker = Module.preparedSpeaker || new PoboSpeaker(context, PoboSpeaker.kVolume);
            }
            var nowMs = performance.now();
            var anchor = PoboPage.anchor;
            var anchored = anchor === null ||
                (PoboPage.speaker.idleAt(context.currentTime) &&
                 Math.abs(context.currentTime - anchor.audioS - (nowMs - anchor.pageMs) / 1000) >
                     PoboPage.kMaxDriftS);
            if (anchored) anchor = PoboPage.anchor = {pageMs: nowMs, audioS: context.currentTime};
            var atS = anchor.audioS + (Module.originMs + pageMs - anchor.pageMs) / 1000 + PoboPage.kLeadS;
            var late = atS < context.currentTime;
            if (late) atS = context.currentTime;
            PoboPage.speaker.set(atS, divisor);
            scheduled.audioS = atS;
            scheduled.late = late;
            scheduled.anchored = anchored;
        },
    },

    pobo_page_now_ms__deps: ['$PoboPage'],
    pobo_page_now_ms: function () {
        var now = performance.now();
        if (Module.originMs === undefined) PoboPage.resumedAt = Module.originMs = now;
        return now - Module.originMs;
    },

    pobo_page_sleep__deps: ['$PoboPage'],
    pobo_page_sleep: function (ms) {
        return Asyncify.handleSleep(function (wakeUp) {
            PoboPage.noteHold();
            wakeUp = PoboPage.resumer(wakeUp);
            if (ms > 0) {
                setTimeout(wakeUp, ms);
            } else {
                PoboPage.nextTurn(wakeUp);
            }
        });
    },

    pobo_page_wait_for_key__deps: ['$PoboPage'],
    pobo_page_wait_for_key: function () {
        return Asyncify.handleSleep(function (wakeUp) {
            PoboPage.noteHold();
            wakeUp = PoboPage.resumer(wakeUp);
            Module.onKeyQueued = function () {
                Module.onKeyQueued = null;
                PoboPage.nextTurn(wakeUp);
            };
            if (Module.keyQueue.length > 0) Module.onKeyQueued();
        });
    },

    pobo_page_take_key: function (nowMs) {
        var key = Module.keyQueue.shift();
        if (key === undefined) return -1;
        if (Module.keepLogs) {
            Module.keyLog.push({ms: nowMs, first: key.first, scan: key.scan, extended: key.extended});
        }
        return key.first | (key.scan << 8) | (key.extended ? 1 << 16 : 0);
    },

    pobo_page_show__deps: ['$PoboPage'],
    pobo_page_show: function (rgba, width, height, hash) {
        // Two canvases, one for each size of screen, each keeping its
        // pixels: resizing a canvas would cost the page a frame or two.
        var canvas = height === Module.textCanvas.height ? Module.textCanvas : Module.canvas;
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        canvas.getContext('2d', {alpha: false}).putImageData(
            new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height), 0, 0);
        if (canvas.hidden) {
            Module.canvas.hidden = canvas !== Module.canvas;
            Module.textCanvas.hidden = canvas !== Module.textCanvas;
            if (Module.onScreenChange) Module.onScreenChange(canvas);
        }
        if (Module.onFrame) Module.onFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, hash >>> 0);
    },

    pobo_page_speaker__deps: ['$PoboPage'],
    pobo_page_speaker: function (atMs, pageMs, divisor, freqHz) {
        // Like the tone log of the headless host: changes of state only.
        if (divisor === PoboPage.divisor) return;
        PoboPage.divisor = divisor;
        var scheduled = PoboPage.play(pageMs, divisor);
        if (Module.keepLogs) {
            Module.toneLog.push(
                {ms: atMs, pageMs: pageMs, hz: divisor !== 0 ? freqHz : 0, divisor: divisor, scheduled: scheduled});
        }
    },

    pobo_page_logs_frames: function () {
        return Module.keepLogs ? 1 : 0;
    },

    pobo_page_start_time_s: function () {
        if (typeof Module.startTimeS === 'number') return Module.startTimeS | 0;
        return Math.floor(Date.now() / 1000) | 0;
    },

    pobo_page_behind: function (behindMs) {
        Module.worstBehindMs = behindMs;
    },

    pobo_page_waiting_for_key: function (waiting) {
        Module.waitingForKey = waiting !== 0;
    },

    pobo_page_ended__deps: ['$PoboPage'],
    pobo_page_ended: function (status) {
        PoboPage.noteHold();
        PoboPage.waiting = [];
        var speaker = PoboPage.speaker || Module.preparedSpeaker;
        if (speaker) speaker.close();
        Module.exitStatus = status;
        // The page may start a new run: not from inside this one.
        setTimeout(function () {
            if (Module.onEnded) Module.onEnded(status);
        }, 0);
    },
});
