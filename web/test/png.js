// Reads the 8-bit indexed PNGs pobo-replay writes: the colour number of
// every pixel and the live palette. Node's own zlib; no other dependency.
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

// {width, height, indices (Uint8Array, one per pixel), palette ([[r, g, b]])}
function readIndexedPng(bytes) {
    const signature = '89504e470d0a1a0a';
    if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
    let width = 0;
    let height = 0;
    const palette = [];
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const [depth, colourType, , , interlace] = body.subarray(8, 13);
            if (depth !== 8 || colourType !== 3 || interlace !== 0) {
                throw new Error('expected an 8-bit indexed, non-interlaced PNG');
            }
        } else if (type === 'PLTE') {
            for (let i = 0; i < length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const indices = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (width + 1)];
        const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
        for (let x = 0; x < width; ++x) {
            const left = x > 0 ? indices[y * width + x - 1] : 0;
            const up = y > 0 ? indices[(y - 1) * width + x] : 0;
            const upLeft = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
            const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
            if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
            indices[y * width + x] = (line[x] + predictor) & 0xFF;
        }
    }
    return {width, height, indices, palette};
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

module.exports = {readIndexedPng, toRgba, frameHash};
