// Reads the 8-bit indexed PNGs pobo-replay writes (the colour number of
// every pixel and the live palette) and the browser's screenshots. Node's
// own zlib; no other dependency.
'use strict';

const zlib = require('zlib');

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The chunks of a PNG, unfiltered: {width, height, colourType, channels,
// pixels (one row after another, `channels` bytes a pixel), palette}.
// 8-bit, non-interlaced images only.
function decodePng(bytes) {
    const signature = '89504e470d0a1a0a';
    if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
    let width = 0;
    let height = 0;
    let colourType = -1;
    const palette = [];
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const [depth, colour, , , interlace] = body.subarray(8, 13);
            if (depth !== 8 || interlace !== 0) throw new Error('expected an 8-bit, non-interlaced PNG');
            colourType = colour;
        } else if (type === 'PLTE') {
            for (let i = 0; i < length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colourType];
    if (channels === undefined) throw new Error(`unknown PNG colour type ${colourType}`);
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const row = y * stride;
        for (let x = 0; x < stride; ++x) {
            const left = x >= channels ? pixels[row + x - channels] : 0;
            const up = y > 0 ? pixels[row - stride + x] : 0;
            const upLeft = x >= channels && y > 0 ? pixels[row - stride + x - channels] : 0;
            const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
            if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
            pixels[row + x] = (line[x] + predictor) & 0xFF;
        }
    }
    return {width, height, colourType, channels, pixels, palette};
}

// {width, height, indices (Uint8Array, one per pixel), palette ([[r, g, b]])}
function readIndexedPng(bytes) {
    const image = decodePng(bytes);
    if (image.colourType !== 3) throw new Error('expected an indexed PNG');
    return {width: image.width, height: image.height, indices: image.pixels, palette: image.palette};
}

// A true-colour PNG (a browser's screenshot) as {width, height, rgba}.
function readRgbPng(bytes) {
    const image = decodePng(bytes);
    if (image.colourType !== 2 && image.colourType !== 6) throw new Error('expected an RGB or RGBA PNG');
    const rgba = new Uint8Array(image.width * image.height * 4);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += image.channels) {
        rgba[i] = image.pixels[j];
        rgba[i + 1] = image.pixels[j + 1];
        rgba[i + 2] = image.pixels[j + 2];
        rgba[i + 3] = image.channels === 4 ? image.pixels[j + 3] : 255;
    }
    return {width: image.width, height: image.height, rgba};
}

// The picture as the canvas holds it: bytes R, G, B, 255 per pixel.
function toRgba(image) {
    const rgba = new Uint8Array(image.width * image.height * 4);
    for (let i = 0; i < image.indices.length; ++i) {
        const [r, g, b] = image.palette[image.indices[i]];
        rgba.set([r, g, b, 255], i * 4);
    }
    return rgba;
}

// FNV-1a over the little-endian words of the RGBA bytes, as the page hashes
// its frames.
function frameHash(rgba) {
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
    let hash = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 0x01000193) >>> 0;
    return hash;
}

module.exports = {readIndexedPng, readRgbPng, toRgba, frameHash};
