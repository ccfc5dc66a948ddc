// The page build played in headless Chromium (software WebGL), driven like a
// player drives it, and its frames held to the desktop replay's shots of the
// same script (tests/web/path.replay).
//
//   node play_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR TARVEL_REPLAY GAME_DIR
//
// WEB_DIR is the page's folder (index.html, tarvel.js, ...). SHOTS_DIR holds
// the replay's shots as raw RGB (web_e2e.sh makes them): logo.rgb,
// hover.rgb, level.rgb, dragged.rgb, final.rgb at 800 x 600 and small.rgb at
// 640 x 480. SCRATCH_DIR is a private folder for the browser's profile, the
// page without options.txt, the one with fullscreen in it, and the
// recordings, which TARVEL_REPLAY replays over GAME_DIR. Every wait is for something the page shows or
// counts (a frame, a picture), never for a length of time; the time limits
// only bound a failure.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [webDir, shotsDir, scratch, replayTool, gameDir] = process.argv.slice(2);
if (!webDir || !shotsDir || !scratch || !replayTool || !gameDir) {
    console.error('usage: node play_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR TARVEL_REPLAY GAME_DIR');
    process.exit(2);
}

const kLimitMs = 90000; // a failure, not a pace: the page at a frame a second still passes

// ---- a static server on 127.0.0.1, on a port the system picks ------------------

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.gz': 'application/gzip', '.txt': 'text/plain',
};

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

// ---- pictures ---------------------------------------------------------------------

function readShot(name) {
    return fs.readFileSync(path.join(shotsDir, name));
}

// The part of the picture left out of every comparison: the FPS line at the
// bottom left (its digits are each machine's own), rows 571 to 592 from the
// top of an 800 x 600 frame, 120 below the top of a 640 x 480 one likewise.
function masked(x, y, width, height) {
    return x < 200 && y >= height - 29 && y < height - 8;
}

// How a frame (RGBA, rows bottom first, from readPixels) differs from a
// shot (RGB, rows top first): the share of pixels off by more than 40 in
// any channel, and the largest difference. (On the desktop's Mesa the
// level's HUD lines are drawn at 90% alpha, about 26 darker: Mesa's
// glPopAttrib after a nested push gives back the inner colour. The page's
// GL layer does what GL defines, and the lines are white.)
function compare(frame, shot, width, height) {
    let off = 0, worst = 0, counted = 0;
    for (let y = 0; y < height; ++y) {
        const frameRow = (height - 1 - y) * width * 4;
        for (let x = 0; x < width; ++x) {
            if (masked(x, y, width, height)) continue;
            ++counted;
            const f = frameRow + x * 4, s = (y * width + x) * 3;
            let d = 0;
            for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(frame[f + c] - shot[s + c]));
            if (d > 40) ++off;
            worst = Math.max(worst, d);
        }
    }
    return { off: off / counted, pixels: off, worst };
}

// Software rasterisers round texel edges their own way; the HUD's cursor line
// alone covers about 0.3% of the frame, so a frame without it fails.
const kMostOff = 0.0005;

// ---- the page ---------------------------------------------------------------------

async function openPage(browser, url, dialogs, errors) {
    const page = await browser.newPage();
    page.on('dialog', async (dialog) => {
        dialogs.push(dialog.message());
        await dialog.accept();
    });
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    // Every frame the game finishes goes past Module.onFrameDrawn before the
    // browser shows it; a frame asked for is read there, from the drawing
    // buffer itself, and the record link may be clicked there, right after
    // the frame's pass.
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
            configurable: true,
            get: () => module,
            set: (value) => {
                module = value;
                module.onFrameDrawn = hook;
            },
        });
    });
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(url);
    return page;
}

async function framesDrawn(page) {
    return page.evaluate(() => (window.Module && window.Module.framesDrawn) || 0);
}

// Waits until `count` more frames have been drawn.
async function frames(page, count) {
    const start = await framesDrawn(page);
    await page.waitForFunction((n) => (window.Module.framesDrawn || 0) >= n,
        { timeout: kLimitMs, polling: 'raf' }, start + count);
}

// The first frame drawn from frame `at` on (default: the next one); with
// `clickRecord`, the record link clicked right after it.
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
        return { frame: c.frame, width: c.width, height: c.height, pixels: btoa(binary) };
    }).then((c) => ({ ...c, pixels: Buffer.from(c.pixels, 'base64') }));
}

// Frames until one looks like the shot; the last comparison when none does.
async function waitForPicture(page, shot, width, height) {
    const deadline = Date.now() + kLimitMs;
    let result;
    do {
        const frame = await capture(page);
        result = compare(frame.pixels, shot, width, height);
        if (result.off <= kMostOff) return result;
    } while (Date.now() < deadline);
    return result;
}

// The pointer in canvas pixels (the window's corner is the canvas's).
async function canvasOrigin(page) {
    return page.evaluate(() => {
        const rect = document.querySelector('#canvas').getBoundingClientRect();
        return { x: rect.left, y: rect.top };
    });
}

let failures = 0;
function check(ok, what, detail = '') {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
    if (!ok) ++failures;
}

function describe(result) {
    return `${result.pixels} pixels off, worst ${result.worst}`;
}

async function playThePath(browser, base) {
    const dialogs = [], errors = [];
    const page = await openPage(browser, base + '/', dialogs, errors);
    const logo = await capture(page, 2);
    check(logo.width === 800 && logo.height === 600, 'the canvas is the window: 800 x 600',
        `${logo.width} x ${logo.height}`);
    const logoResult = compare(logo.pixels, readShot('logo.rgb'), 800, 600);
    check(logoResult.off <= kMostOff, 'the page shows the logo', describe(logoResult));
    check(await page.title() === 'Tarvel v0.1', 'the window title is the page title', await page.title());

    const origin = await canvasOrigin(page);
    const mouse = page.mouse;
    const at = (x, y) => mouse.move(origin.x + x, origin.y + y);
    // A click as a player makes it: press, a pause of a frame or two, release.
    const click = async (button = 'left') => {
        await mouse.down({ button });
        await frames(page, 2);
        await mouse.up({ button });
        await frames(page, 2);
    };

    // The slides pass by a click each (or by their own two seconds, on a slow
    // machine): click until the menu's static or the menu itself is up.
    await at(400, 300);
    const menuMean = meanOf(readShot('hover.rgb'), 3);
    for (let i = 0; i < 4; ++i) {
        const frame = await capture(page);
        if (closeMeans(meanOf(frame.pixels, 4), menuMean)) break;
        await click();
    }
    await at(300, 356); // over the third item
    const hover = await waitForPicture(page, readShot('hover.rgb'), 800, 600);
    check(hover.off <= kMostOff, 'hovering the third menu item shows its preview', describe(hover));

    await at(300, 316); // the top item
    await frames(page, 2);
    await click();
    const level = await waitForPicture(page, readShot('level.rgb'), 800, 600);
    check(level.off <= kMostOff, 'the top item starts the level', describe(level));

    // The panel by its grip.
    await at(780, 500);
    await mouse.down();
    await frames(page, 2);
    await at(600, 450);
    await frames(page, 3);
    await mouse.up();
    await frames(page, 2);
    const dragged = compare((await capture(page)).pixels, readShot('dragged.rgb'), 800, 600);
    check(dragged.off <= kMostOff, 'the panel follows a drag by its grip', describe(dragged));

    await at(18, 500); // the side bar: fold
    await click();
    // Clicks with no frame between press and release (both may come in one
    // wait for a frame): the button queue hands each half to its own pass.
    const quickClick = async (button = 'left') => {
        await mouse.down({ button });
        await mouse.up({ button });
        await frames(page, 2);
    };
    await at(720, 517); // cursor button 3
    await quickClick();
    await click('right'); // the selector, twice
    await quickClick('right');
    await at(420, 260);
    await frames(page, 3);
    const final = compare((await capture(page)).pixels, readShot('final.rgb'), 800, 600);
    check(final.off <= kMostOff,
        'the last picture is the desktop replay\'s shot of the same script but for the FPS line',
        describe(final));
    check(dialogs.length === 0, 'no message box on the way', dialogs.join(' | '));
    check(errors.length === 0, 'nothing on the error stream', errors.join(' | '));
    await page.close();
}

function meanOf(pixels, stride) {
    const sum = [0, 0, 0];
    for (let i = 0; i < pixels.length; i += stride) for (let c = 0; c < 3; ++c) sum[c] += pixels[i + c];
    const n = pixels.length / stride;
    return sum.map((s) => s / n);
}

function closeMeans(a, b) {
    return a.every((v, c) => Math.abs(v - b[c]) < 12);
}

// The page whose game folder has no options.txt: the game's "Error" box is
// an alert, answered, and the game plays at its own 640 x 480.
async function playWithoutOptions(browser, base) {
    const dialogs = [], errors = [];
    const page = await openPage(browser, base + '/', dialogs, errors);
    const frame = await capture(page, 2);
    check(dialogs.length === 1 && dialogs[0] === 'Error: Can\'t Open Options file, reverting to defaults.',
        'without options.txt the "Error" alert is shown once and answered', dialogs.join(' | '));
    check(frame.width === 640 && frame.height === 480, 'and the game plays at 640 x 480',
        `${frame.width} x ${frame.height}`);
    const small = compare(frame.pixels, readShot('small.rgb'), 640, 480);
    check(small.off <= kMostOff, 'its logo is the desktop replay\'s at 640 x 480', describe(small));
    await frames(page, 3);
    check(errors.length === 1 && errors[0].includes('Can\'t Open Options file'),
        'the box\'s text is the one line on the error stream', errors.join(' | '));
    await page.close();
}

// index.html?record records the run into the page's memory, as --record
// does, and offers it as a download.
async function recordIntoThePage(browser, base) {
    const dialogs = [], errors = [];
    const page = await openPage(browser, base + '/?record', dialogs, errors);
    await capture(page, 3);
    const recording = await page.evaluate(() => {
        const link = document.getElementById('record');
        link.click(); // the link gets the file's bytes as its address
        return { text: window.Module.FS.readFile('/tarvel.replay', { encoding: 'utf8' }),
            shown: getComputedStyle(link).display !== 'none', href: link.href };
    });
    check(/^options 800 600 200 24 0$/m.test(recording.text) && /^window 800 600 framed$/m.test(recording.text),
        '?record writes the run into the page\'s memory', JSON.stringify(recording.text.slice(0, 120)));
    check(recording.shown && recording.href.startsWith('blob:'), 'and the page offers it as a download',
        recording.href);
    check(errors.length === 0, 'nothing on the error stream while recording', errors.join(' | '));
    await page.close();
}

// A recording the page offered, replayed on the desktop: its last shot is the
// page's last frame but for the FPS line.
function replaysTo(recording, last, name) {
    const file = path.join(scratch, name + '.replay');
    fs.writeFileSync(file, recording || '');
    const shot = path.join(scratch, name + '-last.png');
    const played = spawnSync(replayTool, ['--game', gameDir, '--shot', shot, file], { encoding: 'utf8' });
    if (played.status !== 0 || !fs.existsSync(shot)) return { ok: false, detail: played.stderr };
    const rgb = spawnSync('convert', [shot, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });
    const result = compare(last.pixels, rgb.stdout, 800, 600);
    return { ok: result.off <= kMostOff, detail: describe(result) };
}

// With fullscreen in options.txt the game's mode is granted (no box), the
// canvas keeps its 800 x 600 pixels, and the click-to-play overlay's click
// puts the page's stage on the whole screen, the canvas fitted to it.
async function playFullscreen(browser, base) {
    const dialogs = [], errors = [];
    const page = await openPage(browser, base + '/?record', dialogs, errors);
    const logo = await capture(page, 2);
    const logoResult = compare(logo.pixels, readShot('logo.rgb'), 800, 600);
    check(logo.width === 800 && logo.height === 600 && logoResult.off <= kMostOff,
        'with fullscreen in options.txt the page shows the logo at 800 x 600', describe(logoResult));
    check(dialogs.length === 0 && await page.evaluate(() => document.getElementById('message').hidden),
        'and no box: the mode is granted', dialogs.join(' | '));
    await page.waitForFunction(() => !document.getElementById('overlay').hidden, { timeout: kLimitMs });
    await page.click('#overlay');
    await page.waitForFunction(() => document.fullscreenElement !== null || /refused/.test(
        document.getElementById('status').textContent), { timeout: kLimitMs, polling: 'raf' });
    const shown = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const rect = canvas.getBoundingClientRect();
        const room = document.getElementById('stage').getBoundingClientRect();
        // The page's fit: the largest whole number of device pixels a game
        // pixel, else scaled down.
        const ratio = devicePixelRatio || 1;
        const whole = Math.floor(Math.min(room.width * ratio / 800, room.height * ratio / 600));
        const scale = whole >= 1 ? whole / ratio : Math.min(room.width / 800, room.height / 600);
        return { stage: document.fullscreenElement === document.getElementById('stage'),
            status: document.getElementById('status').textContent, width: canvas.width, height: canvas.height,
            shown: [rect.width, rect.height], fit: [800 * scale, 600 * scale],
            room: [room.width, room.height], screen: [innerWidth, innerHeight] };
    });
    check(shown.stage, 'its first click puts the page\'s stage into fullscreen', JSON.stringify(shown));
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 0.5);
    check(shown.width === 800 && shown.height === 600 && near(shown.room, shown.screen) &&
        near(shown.shown, shown.fit), 'the canvas keeps 800 x 600 pixels, fitted to the whole screen',
        JSON.stringify(shown));
    await frames(page, 2);
    const last = await capture(page, undefined, true);
    const recording = await page.evaluate(() => window.tarvelRecording);
    check(/^mode 800 600$/m.test(recording) && /^window 800 600 popup$/m.test(recording),
        'the recording holds the granted mode and the popup window', JSON.stringify(recording.slice(0, 160)));
    const replayed = replaysTo(recording, last, 'fullscreen');
    check(replayed.ok, 'and the fullscreen frame is the game\'s: the replay\'s last shot but for the FPS line',
        replayed.detail);
    check(errors.length === 0, 'nothing on the error stream in fullscreen', errors.join(' | '));
    await page.close();
}

// ?record with a key held three frames: the recording has its press and its
// release, and replays to the page's last frame.
async function recordAKeyPress(browser, base) {
    const dialogs = [], errors = [];
    const page = await openPage(browser, base + '/?record', dialogs, errors);
    await capture(page, 3);
    await page.keyboard.down('ArrowUp');
    await frames(page, 3);
    await page.keyboard.up('ArrowUp');
    await frames(page, 2);
    const last = await capture(page, undefined, true);
    const recording = await page.evaluate(() => window.tarvelRecording) || '';
    const lines = recording.split('\n');
    const down = lines.indexOf('key up down'), up = lines.indexOf('key up up');
    check(down > 0 && up > down, 'a key held three frames under ?record gives its key down and up lines',
        JSON.stringify(lines.filter((line) => line.startsWith('key'))));
    const replayed = replaysTo(recording, last, 'key');
    check(replayed.ok, 'and the recording replays to the page\'s last frame but for the FPS line', replayed.detail);
    check(errors.length === 0, 'nothing on the error stream', errors.join(' | '));
    await page.close();
}

// Gzips a page copy's tarvel.data into tarvel.data.gz and writes the files
// sizes into its index.html, as the build does.
function repackPage(dir) {
    const data = fs.readFileSync(path.join(dir, 'tarvel.data'));
    fs.writeFileSync(path.join(dir, 'tarvel.data.gz'), zlib.gzipSync(data, { level: 9 }));
    fs.rmSync(path.join(dir, 'tarvel.data'));
    const download = {};
    for (const name of ['tarvel.data.gz', 'tarvel.wasm', 'tarvel-data.js', 'tarvel.js'])
        download[name] = fs.statSync(path.join(dir, name)).size;
    const page = path.join(dir, 'index.html');
    fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace(
        /(<script type="application\/json" id="files">)[^<]*(<\/script>)/,
        `$1${JSON.stringify({ download, data: data.length })}$2`));
}

// A copy of the page whose preloaded folder has `options` as options.txt, or
// none.
function pageWithOptions(name, options) {
    const dir = path.join(scratch, name);
    const game = path.join(scratch, name + '-game');
    fs.mkdirSync(dir, { recursive: true });
    fs.mkdirSync(game, { recursive: true });
    for (const file of ['index.html', 'tarvel.js', 'tarvel.wasm'])
        fs.copyFileSync(path.join(webDir, file), path.join(dir, file));
    fs.cpSync(process.env.TARVEL_DATA_DIR, path.join(game, 'Data'), { recursive: true });
    if (options) fs.writeFileSync(path.join(game, 'options.txt'), options);
    const packed = spawnSync(process.env.FILE_PACKAGER, [path.join(dir, 'tarvel.data'), '--preload',
        `${game}@/`, `--js-output=${path.join(dir, 'tarvel-data.js')}`], { encoding: 'utf8' });
    if (packed.status !== 0) throw new Error('file_packager failed: ' + packed.stderr);
    repackPage(dir);
    return dir;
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
const servers = [await serve(path.resolve(webDir)), await serve(pageWithOptions('no-options', null)),
    await serve(pageWithOptions('fullscreen', '800 600 200 24 1\n'))];
const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args, userDataDir: profile,
    protocolTimeout: kLimitMs * 2,
});
try {
    const base = (server) => `http://127.0.0.1:${server.address().port}`;
    await playThePath(browser, base(servers[0]));
    await playWithoutOptions(browser, base(servers[1]));
    await recordIntoThePage(browser, base(servers[0]));
    await recordAKeyPress(browser, base(servers[0]));
    await playFullscreen(browser, base(servers[2]));
} catch (error) {
    check(false, 'the page played to the end', String(error && error.stack || error));
} finally {
    await browser.close();
    for (const server of servers) server.close();
}
process.exit(failures === 0 ? 0 : 1);
