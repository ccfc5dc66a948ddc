// The page played with a finger in headless Chromium (a phone's touch
// screen, software WebGL): taps pass the slides and start the level where
// its label is drawn, a finger drags the panel, a long press and a second
// finger's tap turn the cursor selector, and ?record, taken at the frame
// right after the drag, holds the drag and replays to that frame.
//
//   node touch_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR TARVEL_REPLAY GAME_DIR
//
// SHOTS_DIR holds the desktop replay's shots of tests/web/path.replay as raw
// RGB (web_e2e.sh makes them). The finger's places are the path's pointer
// places 32 pixels higher: the game hit-tests 32 pixels above its pointer,
// and the page puts the pointer that far below the finger. Every wait is for
// a frame or a picture; the time limits only bound a failure.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webDir, shotsDir, scratch, replayTool, gameDir] = process.argv.slice(2);
if (!webDir || !shotsDir || !scratch || !replayTool || !gameDir) {
    console.error('usage: node touch_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR TARVEL_REPLAY GAME_DIR');
    process.exit(2);
}
const kLimitMs = 90000;
const kFingerAbove = 32; // the pointer below the finger, in game pixels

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

// ---- pictures (frames RGBA bottom row first, shots RGB top row first) ----------

const readShot = (name) => fs.readFileSync(path.join(shotsDir, name));
const masked = (x, y, height) => x < 200 && y >= height - 29 && y < height - 8; // the FPS line
function compare(frame, shot, width, height, shotIsFrame = false) {
    let off = 0, counted = 0, worst = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            if (masked(x, y, height)) continue;
            ++counted;
            const f = ((height - 1 - y) * width + x) * 4;
            const s = shotIsFrame ? f : (y * width + x) * 3;
            let d = 0;
            for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(frame[f + c] - shot[s + c]));
            if (d > 40) ++off;
            worst = Math.max(worst, d);
        }
    }
    return { off: off / counted, pixels: off, worst };
}
const kMostOff = 0.0005;
function meanOf(pixels, stride) {
    const sum = [0, 0, 0];
    for (let i = 0; i < pixels.length; i += stride) for (let c = 0; c < 3; ++c) sum[c] += pixels[i + c];
    return sum.map((v) => v / (pixels.length / stride));
}
const closeMeans = (a, b) => a.every((v, c) => Math.abs(v - b[c]) < 12);
const describe = (r) => `${r.pixels} pixels off, worst ${r.worst}`;

// ---- the page ---------------------------------------------------------------------

async function openPage(browser, url, errors) {
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    // Each finished frame passes Module.onFrameDrawn: a frame asked for is
    // read there, and the record link may be clicked there, right after the
    // frame's pass.
    await page.evaluateOnNewDocument(() => {
        window.tarvelWanted = null;
        window.tarvelCaptured = null;
        window.tarvelClickRecord = false;
        const hook = (frame) => {
            if (!window.tarvelWanted || frame < window.tarvelWanted) return;
            const canvas = document.querySelector('#canvas');
            const gl = canvas.getContext('webgl');
            const pixels = new Uint8Array(canvas.width * canvas.height * 4);
            gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            window.tarvelCaptured = { frame, width: canvas.width, height: canvas.height, pixels };
            window.tarvelWanted = null;
            if (window.tarvelClickRecord) {
                window.tarvelClickRecord = false;
                document.getElementById('record').click();
                window.tarvelRecording = window.Module.FS.readFile('/tarvel.replay', { encoding: 'utf8' });
            }
        };
        let module;
        Object.defineProperty(window, 'Module', {
            configurable: true, get: () => module,
            set: (value) => { module = value; module.onFrameDrawn = hook; },
        });
    });
    // A phone: touch only. The page fits the canvas to the phone's width
    // (390 CSS pixels for 800 game pixels), so a game pixel is less than a
    // CSS pixel: every finger's place is counted through the canvas's rect,
    // to the fraction of a CSS pixel, at the middle of its game pixel.
    await page.emulate({
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
        viewport: { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true },
    });
    await page.goto(url);
    return page;
}

const framesDrawn = (page) => page.evaluate(() => (window.Module && window.Module.framesDrawn) || 0);
async function frames(page, count) {
    const start = await framesDrawn(page);
    await page.waitForFunction((n) => (window.Module.framesDrawn || 0) >= n,
        { timeout: kLimitMs, polling: 'raf' }, start + count);
}
async function capture(page, at, clickRecord = false) {
    const from = at ?? (await framesDrawn(page)) + 1;
    await page.evaluate((n, click) => {
        window.tarvelCaptured = null; window.tarvelWanted = n; window.tarvelClickRecord = click;
    }, from, clickRecord);
    await page.waitForFunction(() => window.tarvelCaptured !== null, { timeout: kLimitMs, polling: 'raf' });
    return page.evaluate(() => {
        const c = window.tarvelCaptured;
        let binary = '';
        for (let i = 0; i < c.pixels.length; i += 0x8000)
            binary += String.fromCharCode.apply(null, c.pixels.subarray(i, i + 0x8000));
        return { frame: c.frame, pixels: btoa(binary) };
    }).then((c) => ({ ...c, pixels: Buffer.from(c.pixels, 'base64') }));
}
// Frames until `done` holds for one; that frame's comparison, or the last.
async function waitForFrame(page, judge) {
    const deadline = Date.now() + kLimitMs;
    let result;
    do {
        const frame = await capture(page);
        result = judge(frame.pixels);
        if (result.ok) return { ...result, frame };
    } while (Date.now() < deadline);
    return result;
}
const waitForShot = (page, name) => waitForFrame(page, (pixels) => {
    const r = compare(pixels, readShot(name), 800, 600);
    return { ...r, ok: r.off <= kMostOff };
});

// Fingers by CDP, at game pixels of the canvas, through its rect.
async function fingers(page) {
    const session = await page.createCDPSession();
    const rect = await page.evaluate(() => {
        const canvas = document.querySelector('#canvas');
        const r = canvas.getBoundingClientRect();
        return { left: r.left, top: r.top, scale: r.width / canvas.width };
    });
    const point = ([x, y], id) => ({ x: rect.left + (x + 0.5) * rect.scale, y: rect.top + (y + 0.5) * rect.scale, id });
    const send = (type, points) => session.send('Input.dispatchTouchEvent',
        { type, touchPoints: points.map((p, id) => point(p, id)) });
    return {
        down: (...points) => send('touchStart', points),
        move: (...points) => send('touchMove', points),
        up: (...left) => send('touchEnd', left), // the fingers still down
        scale: rect.scale,
    };
}

async function playWithAFinger(browser, base) {
    const errors = [];
    const page = await openPage(browser, base + '/?record', errors);
    await capture(page, 2);
    const finger = await fingers(page);
    check(Math.abs(finger.scale - 390 / 800) < 1e-9, 'the page fits the canvas to the phone\'s width',
        `${finger.scale} CSS pixels a game pixel`);
    const above = (x, y) => [x, y - kFingerAbove];
    // A finger held past the page's long-press threshold is a right click:
    // taps and the drag's first hold last one frame (the game's pass reads
    // the press), so the page at two frames a second still passes.
    const tap = async (x, y) => {
        await finger.down(above(x, y));
        await frames(page, 1);
        await finger.up();
        await frames(page, 2);
    };

    // Taps pass the slides (the first one also takes the click-to-play
    // overlay away) until the menu's static or the menu itself is up.
    const menuMean = meanOf(readShot('hover.rgb'), 3);
    for (let i = 0; i < 5; ++i) {
        if (closeMeans(meanOf((await capture(page)).pixels, 4), menuMean)) break;
        await tap(400, 300);
    }
    check(await page.evaluate(() => getComputedStyle(document.getElementById('overlay')).display === 'none'),
        'a tap takes the click-to-play overlay away');
    check(await page.evaluate(() => document.activeElement === document.getElementById('canvas')),
        'and the canvas has the keyboard');

    await tap(300, 356); // the third item: lit, its preview shown
    const hover = await waitForShot(page, 'hover.rgb');
    check(hover.ok, 'a tap on the third menu item lights it', describe(hover));
    await tap(300, 316); // the finger on "Start Game" where it is drawn
    const level = await waitForShot(page, 'level.rgb');
    check(level.ok, 'a tap on the top item where it is drawn starts the level', describe(level));

    // The panel by its grip, the finger held: a held left button.
    await finger.down(above(780, 500));
    await frames(page, 1);
    await finger.move(above(700, 480));
    await frames(page, 1);
    await finger.move(above(600, 450));
    await frames(page, 3);
    await finger.up();
    await frames(page, 2);
    // The record link clicked right after this frame's pass.
    const last = await capture(page, undefined, true);
    const dragged = compare(last.pixels, readShot('dragged.rgb'), 800, 600);
    check(dragged.off <= kMostOff, 'a finger drags the panel by its grip', describe(dragged));
    const recording = await page.evaluate(() => window.tarvelRecording);
    const file = path.join(scratch, 'touch.replay');
    fs.writeFileSync(file, recording || '');
    const lines = (recording || '').split('\n');
    const lastMove = lines.lastIndexOf('move 600 450');
    check(lastMove > 0 && lines.slice(lastMove).includes('release left'),
        '?record taken right after the drag holds its last move and its release',
        JSON.stringify(lines.slice(-6).join(' | ')));
    const shot = path.join(scratch, 'touch-last.png');
    const played = spawnSync(replayTool, ['--game', gameDir, '--shot', shot, file], { encoding: 'utf8' });
    let replayed = { pixels: -1, worst: -1, off: 1 };
    if (played.status === 0 && fs.existsSync(shot)) {
        const rgb = spawnSync('convert', [shot, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });
        replayed = compare(last.pixels, rgb.stdout, 800, 600);
    }
    check(replayed.off <= kMostOff, 'and replays to the page\'s last frame but for the FPS line',
        played.status === 0 ? describe(replayed) : played.stderr);

    // A long press on cursor button 3 (already chosen: the press alone
    // changes nothing): held past the page's threshold, the selector turns.
    await tap(720, 517);
    const before = await capture(page);
    await finger.down(above(720, 517));
    const turned = await waitForFrame(page, (pixels) => {
        const r = compare(pixels, before.pixels, 800, 600, true);
        return { ...r, ok: r.pixels > 20 };
    });
    check(turned.ok, 'a long press turns the selector', describe(turned));
    await finger.up();
    await frames(page, 2);
    // A second finger's tap while the first is held turns it once more.
    const once = await capture(page);
    await finger.down(above(720, 517));
    await frames(page, 2);
    await finger.down(above(720, 517), [200, 100]);
    await frames(page, 2);
    await finger.up(above(720, 517));
    const twice = await waitForFrame(page, (pixels) => {
        const r = compare(pixels, once.pixels, 800, 600, true);
        return { ...r, ok: r.pixels > 20 };
    });
    check(twice.ok, 'a second finger\'s tap turns it again', describe(twice));
    await finger.up();
    await frames(page, 2);
    check(errors.length === 0, 'nothing on the error stream', errors.join(' | '));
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
const profile = fs.mkdtempSync(path.join(scratch, 'touch-profile-'));
const server = await serve(path.resolve(webDir));
const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args, userDataDir: profile, protocolTimeout: kLimitMs * 2,
});
try {
    await playWithAFinger(browser, `http://127.0.0.1:${server.address().port}`);
} catch (error) {
    check(false, 'the page played to the end', String(error && error.stack || error));
} finally {
    await browser.close();
    server.close();
}
process.exit(failures === 0 ? 0 : 1);
