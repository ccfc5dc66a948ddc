// The browser's WebGL (SwiftShader) drawing a mask and its image in two
// passes, the mask multiplied in (GL_DST_COLOR, GL_ZERO) and the image added
// (GL_ONE, GL_ONE), against one pass of the image's colour with the mask as
// alpha (GL_ONE, GL_SRC_ALPHA), as the GL layer joins them: every
// framebuffer value 0..255 under every grey 0..255, for eleven images, on a
// canvas with the page's attributes. Prints how many channel values differ,
// and exits 1 when any does (web_e2e.sh runs it).
//   node blend_once.mjs        (CHROMIUM: the browser, else chromium)
import fs from 'node:fs'; import os from 'node:os'; import path from 'node:path';
import puppeteer from 'puppeteer-core';
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-blend-'));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || 'chromium', headless: true, args, userDataDir: profile });
const page = await browser.newPage();
await page.setContent('<canvas id="c" width="256" height="256"></canvas>');
const out = await page.evaluate(async () => {
  const gl = document.getElementById('c').getContext('webgl', { alpha: false, depth: true, antialias: false, preserveDrawingBuffer: false });
  const sh = (t, s) => { const x = gl.createShader(t); gl.shaderSource(x, s); gl.compileShader(x); return x; };
  const pr = gl.createProgram();
  gl.attachShader(pr, sh(gl.VERTEX_SHADER, 'attribute vec2 p; varying vec2 t; void main(){ t = p * 0.5 + 0.5; gl_Position = vec4(p,0.0,1.0);}'));
  gl.attachShader(pr, sh(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 t; uniform sampler2D s; void main(){ gl_FragColor = texture2D(s, t); }'));
  gl.linkProgram(pr); gl.useProgram(pr);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1,-1, 1,-1, 1,1, -1,-1, 1,1, -1,1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  const tex = (fill) => { const d = new Uint8Array(256 * 256 * 4);
    for (let y = 0; y < 256; ++y) for (let x = 0; x < 256; ++x) { const v = fill(x, y); d.set(v, (y * 256 + x) * 4); }
    const t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 256, 0, gl.RGBA, gl.UNSIGNED_BYTE, d); return t; };
  const draw = (t, blend) => { gl.bindTexture(gl.TEXTURE_2D, t); if (blend) { gl.enable(gl.BLEND); gl.blendFunc(blend[0], blend[1]); } else gl.disable(gl.BLEND); gl.drawArrays(gl.TRIANGLES, 0, 6); };
  const read = () => { const o = new Uint8Array(256 * 256 * 4); gl.readPixels(0, 0, 256, 256, gl.RGBA, gl.UNSIGNED_BYTE, o); return o; };
  // dst d = x (red), (x*7)&255 (green), 255-x (blue); mask m = y grey; image i varies per run (and per channel)
  const D = tex((x) => [x, (x * 7) & 255, 255 - x, 255]);
  const M = tex((x, y) => [y, y, y, 255]);
  let differ = 0, checked = 0, example = null;
  for (const i of [0, 1, 2, 3, 37, 127, 128, 129, 200, 254, 255]) {
    const I = tex((x, y) => [i, (i * 3 + y) & 255, (255 - i + x) & 255, 255]);
    const C = tex((x, y) => [i, (i * 3 + y) & 255, (255 - i + x) & 255, y]);
    gl.clear(gl.COLOR_BUFFER_BIT); draw(D); draw(M, [gl.DST_COLOR, gl.ZERO]); draw(I, [gl.ONE, gl.ONE]); const two = read();
    gl.clear(gl.COLOR_BUFFER_BIT); draw(D); draw(C, [gl.ONE, gl.SRC_ALPHA]); const one = read();
    for (let k = 0; k < two.length; ++k) { if (k % 4 === 3) continue; ++checked; if (two[k] !== one[k]) { ++differ; if (!example) example = { i, k, two: two[k], one: one[k] }; } }
  }
  return { checked, differ, example };
});
console.log(`${out.checked} channel values, ${out.differ} differ${out.example ? `: first ${JSON.stringify(out.example)}` : ''}`);
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
if (out.differ !== 0 || out.checked === 0) process.exit(1);
