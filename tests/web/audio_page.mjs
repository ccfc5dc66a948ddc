// The page's sound in headless Chromium, under the browser's own autoplay
// policy: the player's clicks are puppeteer's real mouse events.
//
//   node audio_page.mjs none WEB_DIR SCRATCH_DIR
//       The shipped page plays no sound: past the click-to-play overlay and
//       some frames, no AudioContext was made and the console stayed empty.
//   node audio_page.mjs click WEB_DIR SCRATCH_DIR MENU CREDITS_ITEM CLICK.wav
//       A page of the guide's game (docs/making-a-game.md): the overlay
//       clicked, the slides passed with clicks until the area at (20, 100),
//       40 x 300 is about MENU ("R G B", the menu page), the pointer on
//       "Credits" until the area at (270, 392), 70 x 24 is about CREDITS_ITEM,
//       one click there; then the page's AudioContext runs, and the samples its
//       ScriptProcessorNode handed the browser are silence up to the credits,
//       then CLICK.wav (16-bit mono) at the guide's volume 0.5, sample by sample.
//
// Every wait is for a frame or a picture, never a length of time; the limits
// only bound a failure.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [mode, webDir, scratch, menuMean, itemMean, clickWav] = process.argv.slice(2);
if (!['none', 'click'].includes(mode) || !webDir || !scratch ||
    (mode === 'click' && (!menuMean || !itemMean || !clickWav))) {
    console.error('usage: node audio_page.mjs none WEB_DIR SCRATCH_DIR\n' +
        '       node audio_page.mjs click WEB_DIR SCRATCH_DIR MENU CREDITS_ITEM CLICK.wav');
    process.exit(2);
}
const kLimitMs = 90000;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(root) {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = path.join(root, name === '/' ? 'index.html' : name);
        if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0;
function check(ok, what, detail = '') {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
    if (!ok) ++failures;
}

// Before the page's scripts: every AudioContext made is counted, and every
// ScriptProcessorNode's onaudioprocess is wrapped to keep what it wrote on
// the left side: how many buffers, the loudest sample, and from the first
// sound on the next 8192 samples.
function tapAudio() {
    const tap = window.tarvelTap = { contexts: [], buffers: 0, silentBuffers: 0, loudest: 0, sound: [] };
    for (const name of ['AudioContext', 'webkitAudioContext']) {
        const Real = window[name];
        if (!Real) continue;
        window[name] = class extends Real {
            constructor(...args) {
                super(...args);
                tap.contexts.push(this);
            }
        };
    }
    const create = BaseAudioContext.prototype.createScriptProcessor;
    BaseAudioContext.prototype.createScriptProcessor = function(...args) {
        const node = create.apply(this, args);
        let handler = null;
        const record = function(event) {
            handler.call(this, event);
            const left = event.outputBuffer.getChannelData(0);
            ++tap.buffers;
            let start = tap.sound.length ? 0 : left.findIndex((v) => v !== 0);
            if (start < 0) {
                ++tap.silentBuffers;
                return;
            }
            for (let i = start; i < left.length && tap.sound.length < 8192; ++i) tap.sound.push(left[i]);
            for (const v of left) tap.loudest = Math.max(tap.loudest, Math.abs(v));
        };
        Object.defineProperty(node, 'onaudioprocess', {
            get: () => handler,
            set: (value) => {
                handler = value;
                node.removeEventListener('audioprocess', record);
                if (value) node.addEventListener('audioprocess', record);
            },
        });
        return node;
    };
}

async function openPage(browser, url, messages) {
    const page = await browser.newPage();
    page.on('dialog', async (dialog) => {
        messages.push('dialog: ' + dialog.message());
        await dialog.accept();
    });
    // The runtime's note on the GL emulation it starts is the one line any
    // page logs; Chromium adds its own note on ScriptProcessorNode's
    // deprecation once a page makes one.
    page.on('console', (message) => {
        const text = message.text();
        if (!text.startsWith('WARNING: using emscripten GL') &&
            !text.startsWith('The ScriptProcessorNode is deprecated.')) messages.push(text);
    });
    page.on('pageerror', (error) => messages.push(String(error)));
    await page.evaluateOnNewDocument(tapAudio);
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(url);
    await page.waitForFunction(() => !document.getElementById('overlay').hidden,
        { timeout: kLimitMs, polling: 'raf' });
    return page;
}

async function frames(page, count) {
    const start = await page.evaluate(() => window.Module.framesDrawn || 0);
    await page.waitForFunction((n) => (window.Module.framesDrawn || 0) >= n,
        { timeout: kLimitMs, polling: 'raf' }, start + count);
}

// The mean colour of the canvas's W x H area at (X, Y) from its top left, read
// right after a frame is drawn.
async function areaMean(page, x, y, width, height) {
    return page.evaluate((x, y, width, height) => new Promise((resolve) => {
        const previous = window.Module.onFrameDrawn;
        window.Module.onFrameDrawn = (frame) => {
            window.Module.onFrameDrawn = previous;
            const gl = document.getElementById('canvas').getContext('webgl');
            const pixels = new Uint8Array(width * height * 4);
            gl.readPixels(x, 600 - y - height, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            const sum = [0, 0, 0];
            for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; ++c) sum[c] += pixels[i + c];
            resolve(sum.map((s) => s / (width * height)));
            if (previous) previous(frame);
        };
    }), x, y, width, height);
}

const near = (a, b, tolerance = 24) => a.every((v, c) => Math.abs(v - b[c]) <= tolerance);
const rgb = (text) => text.trim().split(/\s+/).map(Number);

async function until(page, what, act, x, y, width, height, want, tolerance) {
    const deadline = Date.now() + kLimitMs;
    let got;
    do {
        got = await areaMean(page, x, y, width, height);
        if (near(got, want, tolerance)) return true;
        if (act) await act();
    } while (Date.now() < deadline);
    check(false, what, `area ${width}x${height}+${x}+${y} is ${got.map(Math.round)}, wanted about ${want}`);
    return false;
}

async function shippedPage(browser, base) {
    const messages = [];
    const page = await openPage(browser, base + '/', messages);
    await page.click('#overlay');
    await frames(page, 10);
    const contexts = await page.evaluate(() => window.tarvelTap.contexts.length);
    check(contexts === 0, 'the shipped page makes no AudioContext, past the overlay', `${contexts} made`);
    check(messages.length === 0, 'and nothing on the console', messages.join(' | '));
    await page.close();
}

function wavSamples(file) {
    const bytes = fs.readFileSync(file);
    let at = 12;
    while (bytes.toString('latin1', at, at + 4) !== 'data') at += 8 + bytes.readUInt32LE(at + 4);
    const size = bytes.readUInt32LE(at + 4), samples = [];
    for (let i = 0; i < size; i += 2) samples.push(bytes.readInt16LE(at + 8 + i));
    return samples;
}

async function guidePage(browser, base) {
    const messages = [];
    const page = await openPage(browser, base + '/', messages);
    const canvas = await page.evaluate(() => {
        const rect = document.getElementById('canvas').getBoundingClientRect();
        return { x: rect.left, y: rect.top };
    });
    const at = (x, y) => page.mouse.move(canvas.x + x, canvas.y + y);
    const click = async () => {
        await page.mouse.down();
        await frames(page, 2);
        await page.mouse.up();
        await frames(page, 2);
    };
    await page.click('#overlay');
    // The slides by clicks in the top-right corner, clear of the menu's items.
    await at(780, 40);
    if (!await until(page, 'the menu page after the slides', click, 20, 100, 40, 300, rgb(menuMean), 6)) return;
    await at(250, 436);
    if (!await until(page, 'the Credits item, hovered', frames.bind(null, page, 1),
        270, 392, 70, 24, rgb(itemMean))) return;
    const before = await page.evaluate(() => window.tarvelTap.contexts.length);
    check(before === 0, 'no AudioContext before the credits', `${before} made`);
    await click();
    if (!await until(page, 'the credits open', frames.bind(null, page, 1), 300, 10, 200, 50, [192, 64, 64])) return;

    const click16 = wavSamples(clickWav);
    await page.waitForFunction((n) => window.tarvelTap.sound.length >= n, { timeout: kLimitMs, polling: 'raf' },
        click16.length);
    const tap = await page.evaluate(() => {
        const t = window.tarvelTap;
        return { contexts: t.contexts.length, state: t.contexts[0] && t.contexts[0].state,
            rate: t.contexts[0] && t.contexts[0].sampleRate, buffers: t.buffers,
            silentBuffers: t.silentBuffers, loudest: t.loudest, sound: t.sound };
    });
    check(tap.contexts === 1 && tap.state === 'running', 'the credits make one AudioContext, and it runs',
        `${tap.contexts} made, ${tap.state}, ${tap.rate} Hz`);
    // The mixer's sample: the WAV's times the voice's gain (0.5 * 32768) >> 15,
    // and the page hands the browser sample / 32768.
    const want = click16.map((s) => ((s * 16384) >> 15) / 32768);
    let wrong = -1;
    for (let i = 0; i < want.length && wrong < 0; ++i) if (Math.abs(tap.sound[i] - want[i]) > 1e-6) wrong = i;
    check(wrong < 0, 'its output is silence, then the click at volume 0.5, sample by sample',
        wrong < 0 ? `${tap.silentBuffers} silent buffers of ${tap.buffers}, loudest ${tap.loudest.toFixed(4)}`
            : `sample ${wrong} is ${tap.sound[wrong]}, wanted ${want[wrong]}`);
    check(messages.length === 0, 'nothing on the console', messages.join(' | '));
    await page.close();
}

const chromium = process.env.CHROMIUM || 'chromium';
const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
];
if (process.getuid?.() === 0) args.push('--no-sandbox'); // Chromium's sandbox refuses root
const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
const server = await serve(path.resolve(webDir));
const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args, userDataDir: profile, protocolTimeout: kLimitMs * 2,
});
try {
    const base = `http://127.0.0.1:${server.address().port}`;
    if (mode === 'none') await shippedPage(browser, base);
    else await guidePage(browser, base);
} catch (error) {
    check(false, 'the page played to the end', String(error && error.stack || error));
} finally {
    await browser.close();
    server.close();
}
process.exit(failures === 0 ? 0 : 1);
