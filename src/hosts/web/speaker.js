// The PC speaker in Web Audio: one band-limited square oscillator, retuned
// and gated at exact times on an audio context's clock. The timer divisor
// is kept: the tone is 1193181 / divisor Hz, as the PC's timer made it.
// Tones at or above half the sample rate are silent (a request above
// hearing stays above hearing).
//
// Linked into the module ahead of everything else (--pre-js). The page's
// tests render a tone log through it on an OfflineAudioContext.

function PoboSpeaker(context, volume) {
    this.context = context;
    this.oscillator = context.createOscillator();
    this.oscillator.type = 'square';
    this.gate = context.createGain();
    this.gate.gain.value = 0;
    this.level = context.createGain();
    this.level.gain.value = volume;
    this.oscillator.connect(this.gate);
    this.gate.connect(this.level);
    this.level.connect(context.destination);
    this.oscillator.start();
    this.lastAtS = 0;      // the latest change scheduled, on the audio clock
    this.sounding = false;
}

PoboSpeaker.kTimerHz = 1193181;  // the PC's programmable interval timer
PoboSpeaker.kVolume = 0.3;       // how loud the page plays: the square wave peaks at 0.3

// The speaker changes at audio time atS (never before an earlier change).
PoboSpeaker.prototype.set = function (atS, divisor) {
    var at = Math.max(atS, this.lastAtS);
    var hz = divisor > 0 ? PoboSpeaker.kTimerHz / divisor : 0;
    this.sounding = hz > 0 && hz < this.context.sampleRate / 2;
    if (this.sounding) this.oscillator.frequency.setValueAtTime(hz, at);
    this.gate.gain.setValueAtTime(this.sounding ? 1 : 0, at);
    this.lastAtS = at;
};

// Silent, with nothing left to play, at audio time nowS.
PoboSpeaker.prototype.idleAt = function (nowS) {
    return !this.sounding && this.lastAtS <= nowS;
};

// Falls silent after the last change and lets go of the oscillator.
PoboSpeaker.prototype.close = function () {
    var at = Math.max(this.lastAtS, this.context.currentTime);
    this.set(at, 0);
    this.oscillator.stop(at + 0.1);
};

Module.PoboSpeaker = PoboSpeaker;

// The speaker is made with the module, before the program starts: making
// its nodes took up to 100 ms in a freshly started browser, which the first
// tone of the start-up tune would otherwise wait for. The oscillator runs
// gated off on the context, which may still be suspended.
Module.preparedSpeaker = Module.audioContext ? new PoboSpeaker(Module.audioContext, PoboSpeaker.kVolume) : null;
