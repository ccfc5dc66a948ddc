// What the browser leaves in a WebGL canvas's depth buffer from one frame to
// the next, with the attributes the page gets (depth, no antialiasing, no
// preserved drawing buffer): the depth is cleared to 0 and a triangle at
// depth 0.5 is drawn under GL_LESS, in the same frame (it must fail), in the
// next frame after a clear of the colour alone, and in the next frame after
// no clear at all. Where the triangle draws, the browser reset the depth to
// 1 between the frames, and a depth clear of the page's own adds no work.
//   node depth_after_frame.mjs        (CHROMIUM: the browser, else chromium)
// docs/performance.md ("What the page's frame costs") gives its answer.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-depth-'));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || 'chromium',
    headless: true, args, userDataDir: profile });
const page = await browser.newPage();
await page.setContent('<canvas id="c" width="64" height="64"></canvas>');
const seen = await page.evaluate(async () => {
    const gl = document.getElementById('c').getContext('webgl',
        { alpha: false, depth: true, stencil: false, antialias: false, preserveDrawingBuffer: false });
    const shader = (type, source) => {
        const s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.LESS);
    gl.clearColor(0, 0, 1, 1);
    const drew = () => {
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        const pixel = new Uint8Array(4);
        gl.readPixels(32, 32, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        return pixel[0] === 255;
    };
    const depthToZero = () => {
        gl.clearDepth(0);
        gl.clear(gl.DEPTH_BUFFER_BIT);
        gl.clearDepth(1);
    };
    // Two animation frames: the canvas is composited between them.
    const nextFrame = async () => {
        for (let i = 0; i < 2; ++i)
            await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50)));
    };
    const result = {};
    gl.clear(gl.COLOR_BUFFER_BIT);
    depthToZero();
    result['same frame'] = drew();
    await nextFrame();
    gl.clear(gl.COLOR_BUFFER_BIT);
    result['next frame, colour cleared'] = drew();
    depthToZero();
    await nextFrame();
    result['next frame, nothing cleared'] = drew();
    result.attributes = gl.getContextAttributes();
    return result;
});
for (const [what, value] of Object.entries(seen))
    if (what !== 'attributes') console.log(`${what}: the triangle ${value ? 'drew' : 'did not draw'}`);
console.log(`attributes: ${JSON.stringify(seen.attributes)}`);
console.log(`browser: ${await browser.version()}`);
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
