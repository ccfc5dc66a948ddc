// The page's loading and its frame, in headless Chromium (software WebGL):
// a first load over a throttled link, timed to the first frame; the page in
// a game site's iframe, and its keys there after a click outside and back; the canvas fitted to viewports from a phone's to a
// large screen's; and each failure the page must explain in words (a lost
// WebGL context, a missing, cut or damaged tarvel.data.gz, the page opened
// from the disk, a browser without WebGL).
//
//   node load_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR
//   node load_page.mjs --first-load WEB_DIR SCRATCH_DIR   (the timed load alone,
//                                                         for tools/bench-web.sh)
//
// WEB_DIR is the page's folder, SHOTS_DIR holds the desktop replay's logo as
// raw RGB (logo.rgb, web_e2e.sh makes it), SCRATCH_DIR a private folder for
// the browsers' profiles. Waits are for what the page shows (a frame, a
// message); the time limits only bound a failure, but for the first load's
// 5 s, which is the page's promise.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const firstLoadOnly = process.argv[2] === '--first-load';
const [webDir, shotsDir, scratch] = (firstLoadOnly ? [process.argv[3], null, process.argv[4]] :
    process.argv.slice(2)).map((dir) => dir && path.resolve(dir));
if (!webDir || (!shotsDir && !firstLoadOnly) || !scratch) {
    console.error('usage: node load_page.mjs WEB_DIR SHOTS_DIR SCRATCH_DIR');
    process.exit(2);
}
const kLimitMs = 90000; // a failure, not a pace
const kMiB = 1024 * 1024;

let failures = 0;
function check(ok, what, detail = '') {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail !== '' ? ': ' + detail : ''}`);
    if (!ok) ++failures;
}

// ---- servers on 127.0.0.1 --------------------------------------------------------

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.gz': 'application/gzip', '.txt': 'text/plain',
};

// The page's folder under `prefix`, as a plain static host serves it (no
// compression on the fly). `alter(name, bytes)` may answer a file otherwise:
// a status number, or other bytes.
function serve(root, { prefix = '/', alter = () => undefined, extra = {} } = {}) {
    const server = http.createServer((request, response) => {
        const pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        if (extra[pathname]) {
            response.writeHead(200, { 'Content-Type': 'text/html' }).end(extra[pathname]);
            return;
        }
        const name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) || 'index.html' : null;
        const file = name && path.join(root, name);
        if (!file || !file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        let body = fs.readFileSync(file);
        const altered = alter(name, body);
        if (typeof altered === 'number') {
            response.writeHead(altered).end();
            return;
        }
        if (altered) body = altered;
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Content-Length': body.length });
        response.end(body);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
const address = (server) => `http://127.0.0.1:${server.address().port}`;

// ---- the page ---------------------------------------------------------------------

// Every frame the game finishes goes past Module.onFrameDrawn: the first
// one's time from the navigation is kept, with what the loading screen
// showed then, and frame 2 (the logo) is read from the drawing buffer.
function hookFrames() {
    window.tarvelLogo = null;
    const hook = (frame) => {
        if (frame === 1) {
            const loading = document.getElementById('loading');
            window.tarvelFirst = { at: performance.now(), loadingShown: !loading.hidden,
                text: loading.textContent.replace(/\s+/g, ' '),
                progress: document.getElementById('progress').value };
        }
        if (frame !== 2) return;
        const canvas = document.querySelector('#canvas');
        const gl = canvas.getContext('webgl');
        const pixels = new Uint8Array(canvas.width * canvas.height * 4);
        gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        let binary = '';
        for (let i = 0; i < pixels.length; i += 0x8000)
            binary += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
        window.tarvelLogo = { width: canvas.width, height: canvas.height, pixels: btoa(binary) };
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
}

async function newPage(browser, errors) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('dialog', (dialog) => dialog.accept());
    await page.evaluateOnNewDocument(hookFrames);
    return page;
}

// How far the logo a frame (page or iframe) drew is from the desktop's: the
// share of pixels off by more than 40 in a channel, the FPS line left out.
async function logoOff(frame) {
    await frame.waitForFunction(() => window.tarvelLogo !== null, { timeout: kLimitMs, polling: 'raf' });
    const logo = await frame.evaluate(() => window.tarvelLogo);
    const pixels = Buffer.from(logo.pixels, 'base64');
    const shot = fs.readFileSync(path.join(shotsDir, 'logo.rgb'));
    let off = 0;
    for (let y = 0; y < 600; ++y)
        for (let x = 0; x < 800; ++x) {
            if (x < 200 && y >= 571 && y < 592) continue;
            const f = ((599 - y) * 800 + x) * 4, s = (y * 800 + x) * 3;
            for (let c = 0; c < 3; ++c)
                if (Math.abs(pixels[f + c] - shot[s + c]) > 40) { ++off; break; }
        }
    return { size: `${logo.width} x ${logo.height}`, off };
}

// Where the canvas is shown and whether the document scrolls.
function layoutOf(frame) {
    return frame.evaluate(() => {
        const rect = document.getElementById('canvas').getBoundingClientRect();
        const root = document.documentElement;
        return { left: rect.left, top: rect.top, width: rect.width, height: rect.height,
            scrolls: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
            viewWidth: root.clientWidth, viewHeight: root.clientHeight };
    });
}

// ---- the first load over a 10 Mbit/s link with 40 ms latency ------------------------

// The page downloads about 2.4 MB (tarvel.data.gz 2.0 MB, tarvel.wasm and
// tarvel.js 0.2 MB each), all at once: at 1.25 MB/s that is about 2 s, plus
// two round trips of 40 ms (the page, then its files). Inflating the 21.6 MB
// package, compiling the program and drawing one frame in SwiftShader take
// well under a second even on a loaded machine, which leaves the 5 s bound
// about 2 s to spare. Unthrottled, the uncompressed package alone took 19 s.
async function firstLoad(browser, server) {
    const errors = [];
    const page = await newPage(browser, errors);
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
        downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
    let sent = 0;
    session.on('Network.loadingFinished', (event) => { sent += event.encodedDataLength; });
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(address(server) + '/');
    await page.waitForFunction(() => window.tarvelFirst, { timeout: kLimitMs, polling: 'raf' });
    const first = await page.evaluate(() => window.tarvelFirst);
    check(first.at <= 5000, 'the first frame comes within 5 s of the navigation at 10 Mbit/s and 40 ms',
        `${Math.round(first.at)} ms`);
    check(first.loadingShown && first.progress === 1 && /^ ?Tarvel /.test(first.text) &&
        /Click to start/.test(first.text) && /W A S D/.test(first.text),
        'until then the loading screen shows the title, the full bar and the controls', JSON.stringify(first));
    if (shotsDir) {
        const logo = await logoOff(page);
        check(logo.size === '800 x 600' && logo.off <= 240, 'and the logo is drawn as the desktop draws it',
            `${logo.size}, ${logo.off} pixels off`);
    }
    await page.waitForFunction(() => document.getElementById('loading').hidden, { timeout: kLimitMs });
    check(sent <= 4 * kMiB, 'the page sends at most 4 MiB from a server that compresses nothing',
        `${(sent / kMiB).toFixed(2)} MiB`);
    check(errors.length === 0, 'no uncaught exception', errors.join(' | '));
    await page.close();
}

// ---- a game site's iframe: another origin, a sub-path, 800 x 600 -------------------

async function inAnIframe(browser, game) {
    const parentHtml = `<!doctype html><html><body style="margin:0">
        <iframe src="${address(game)}/games/tarvel/" width="800" height="600" style="border:0;display:block"
            allow="fullscreen"></iframe></body></html>`;
    const site = await serve(webDir, { prefix: '/nothing/', extra: { '/': parentHtml } });
    const errors = [];
    const page = await newPage(browser, errors);
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(address(site) + '/');
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    const logo = await logoOff(frame);
    check(logo.off <= 240, 'in an 800 x 600 iframe of another origin, at a sub-path, the logo is drawn',
        `${logo.off} pixels off`);
    const inner = await layoutOf(frame);
    check(!inner.scrolls && inner.left === 0 && inner.top === 0 && inner.width === 800 && inner.height === 600,
        'and it fills the frame at its own size, with no scrollbars', JSON.stringify(inner));
    const parentScrolls = await page.evaluate(() => document.documentElement.scrollHeight > innerHeight);
    check(!parentScrolls, 'the site\'s page does not scroll either');
    check(errors.length === 0, 'no uncaught exception in the iframe', errors.join(' | '));
    await page.close();
    site.close();
}

// The keys in that iframe after the player clicked into it (the overlay),
// outside it (the site's page) and back on the canvas: a held W reaches the
// game, as the ?record recording of the session shows.
async function keysInAnIframe(browser, game) {
    const parentHtml = `<!doctype html><html><body style="margin:0">
        <iframe src="${address(game)}/games/tarvel/?record" width="800" height="600"
            style="border:0;display:block"></iframe>
        <button id="outside" style="display:block;width:800px;height:60px">The site</button></body></html>`;
    const site = await serve(webDir, { prefix: '/nothing/', extra: { '/': parentHtml } });
    const errors = [];
    const page = await newPage(browser, errors);
    await page.setViewport({ width: 800, height: 660 });
    await page.goto(address(site) + '/');
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    const frames = async (count) => {
        const start = await frame.evaluate(() => window.Module.framesDrawn || 0);
        await frame.waitForFunction((n) => (window.Module.framesDrawn || 0) >= n,
            { timeout: kLimitMs, polling: 'raf' }, start + count);
    };
    await frame.waitForFunction(() => !document.getElementById('overlay').hidden,
        { timeout: kLimitMs, polling: 'raf' });
    await page.mouse.click(400, 300); // the overlay
    await frames(2);
    await page.click('#outside');
    const away = await frame.evaluate(() => document.hasFocus());
    await page.mouse.click(400, 300); // back on the canvas
    await frames(2);
    const back = await frame.evaluate(() => document.hasFocus() &&
        document.activeElement === document.getElementById('canvas'));
    check(!away && back, 'a click outside the iframe takes its focus, a click on the canvas gives it back',
        JSON.stringify({ away, back }));
    await page.keyboard.down('KeyW');
    await frames(3);
    await page.keyboard.up('KeyW');
    await frames(2);
    const recording = await frame.evaluate(() => {
        document.getElementById('record').click(); // every pass up to here into the file first
        return window.Module.FS.readFile('/tarvel.replay', { encoding: 'utf8' });
    });
    const lines = recording.split('\n');
    const lastPress = lines.lastIndexOf('press left');
    const down = lines.indexOf('key w down', lastPress), up = lines.indexOf('key w up', down);
    check(lastPress > 0 && down > lastPress && up > down,
        'and a W held there reaches the game (the recording\'s key lines after the click back)',
        JSON.stringify(lines.filter((line) => /^(key|press|release)/.test(line))));
    // Both clicks into the frame while it had no focus (the overlay's, the
    // one back on the canvas) are the game's clicks: each a press and a
    // release of the left button in the recording, the first one too.
    const clicks = lines.filter((line) => /^(focus|press|release)/.test(line));
    const count = (line) => lines.filter((each) => each === line).length;
    const outside = lines.lastIndexOf('focus off');
    const firstPress = lines.indexOf('press left');
    check(count('press left') === 2 && count('release left') === 2 && outside > 0 &&
        firstPress >= 0 && firstPress < outside && lines.indexOf('release left', firstPress) < outside &&
        lastPress > outside,
        'both clicks into the unfocused frame reach the game, the first one (the overlay\'s) too',
        JSON.stringify(clicks));
    check(errors.length === 0, 'no uncaught exception in the iframe', errors.join(' | '));
    await page.close();
    site.close();
}

// ---- the canvas fitted to the page ---------------------------------------------------

// The largest whole number of device pixels per game pixel that fits, else
// the canvas scaled down to fit; never off the page, never scrolling.
const viewports = [
    { width: 800, height: 600, ratio: 1, shown: 800, why: 'at its own size' },
    { width: 1700, height: 1300, ratio: 1, shown: 1600, why: 'two pixels a game pixel' },
    { width: 1000, height: 760, ratio: 1.5, shown: 800 / 1.5, why: 'one device pixel a game pixel' },
    { width: 500, height: 700, ratio: 1, shown: 500, why: 'a narrow window: scaled to its width' },
    { width: 1200, height: 400, ratio: 1, shown: 400 * 4 / 3, why: 'a low window: scaled to its height' },
    { width: 390, height: 844, ratio: 1, mobile: true, shown: 390, why: 'a phone: the width' },
    { width: 390, height: 844, ratio: 2, mobile: true, shown: 390, why: 'a phone at 2x: the width' },
];

async function fitted(browser, server) {
    const errors = [];
    const page = await newPage(browser, errors);
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(address(server) + '/');
    await page.waitForFunction(() => window.Module && window.Module.framesDrawn >= 2, { timeout: kLimitMs });
    for (const view of viewports) {
        await page.setViewport({ width: view.width, height: view.height, deviceScaleFactor: view.ratio,
            isMobile: !!view.mobile, hasTouch: !!view.mobile });
        await page.waitForFunction((w) => Math.abs(document.getElementById('canvas')
            .getBoundingClientRect().width - w) < 0.5, { timeout: 5000 }, view.shown).catch(() => {});
        const got = await layoutOf(page);
        const inside = got.left >= 0 && got.top >= 0 && got.left + got.width <= got.viewWidth + 0.5 &&
            got.top + got.height <= got.viewHeight + 0.5;
        check(Math.abs(got.width - view.shown) < 0.5 && Math.abs(got.height * 4 / 3 - got.width) < 1 &&
            inside && !got.scrolls && got.viewWidth === view.width,
            `${view.width} x ${view.height} at ${view.ratio}x: the canvas is shown ${view.why}`,
            `${got.width.toFixed(1)} x ${got.height.toFixed(1)} at ${got.left.toFixed(1)}, ${got.top.toFixed(1)}` +
            ` in ${got.viewWidth} x ${got.viewHeight}${got.scrolls ? ', scrolling' : ''}`);
    }
    check(errors.length === 0, 'no uncaught exception while the page is resized', errors.join(' | '));
    await page.close();
}

// ---- failures, each with its message ----------------------------------------------

const message = (page) => page.evaluate(() => {
    const box = document.getElementById('message');
    return { shown: !box.hidden && box.getBoundingClientRect().width > 0,
        text: document.getElementById('message-text').textContent,
        restart: !document.getElementById('restart').hidden,
        loading: !document.getElementById('loading').hidden };
});

async function expectMessage(page, what, pattern, errors, restart) {
    await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: kLimitMs })
        .catch(() => {});
    const got = await message(page);
    check(got.shown && !got.loading && pattern.test(got.text) && (restart === undefined || got.restart === restart),
        `${what}: the page says so`, got.text || '(nothing)');
    check(errors.length === 0, `${what}: no uncaught exception`, errors.join(' | '));
}

async function explained(browser, server, packageBytes) {
    // Served wrong: a 404, a file cut short, a file of the right size whose
    // bytes are damaged.
    const damaged = Buffer.from(packageBytes);
    for (let i = damaged.length >> 1; i < (damaged.length >> 1) + 64; ++i) damaged[i] ^= 0x5a;
    const cases = [
        { what: 'tarvel.data.gz missing', answer: 404, pattern: /tarvel\.data\.gz.*404/ },
        { what: 'tarvel.data.gz cut short', answer: packageBytes.subarray(0, packageBytes.length >> 1),
            pattern: new RegExp(`tarvel\\.data\\.gz is damaged: ${packageBytes.length >> 1} bytes arrived`) },
        { what: 'tarvel.data.gz damaged', answer: damaged, pattern: /tarvel\.data\.gz is damaged: it can't be unpacked/ },
    ];
    for (const c of cases) {
        const bad = await serve(webDir, { alter: (name) => (name === 'tarvel.data.gz' ? c.answer : undefined) });
        const errors = [];
        const page = await newPage(browser, errors);
        await page.goto(address(bad) + '/');
        await expectMessage(page, c.what, c.pattern, errors, true);
        const drawn = await page.evaluate(() => (window.Module && window.Module.framesDrawn) || 0);
        check(drawn === 0, `${c.what}: the game does not start on it`, `${drawn} frames`);
        await page.close();
        bad.close();
    }

    // Opened from the disk.
    {
        const errors = [];
        const page = await newPage(browser, errors);
        await page.goto('file://' + path.join(webDir, 'index.html'));
        await expectMessage(page, 'the page opened as file://', /must be served.*tools\/serve-web\.sh/, errors);
        await page.close();
    }

    // The browser resets the graphics: the message, and Restart plays again.
    {
        const errors = [];
        const page = await newPage(browser, errors);
        await page.goto(address(server) + '/');
        await page.waitForFunction(() => window.Module && window.Module.framesDrawn >= 2, { timeout: kLimitMs });
        await page.evaluate(() => document.getElementById('canvas').getContext('webgl')
            .getExtension('WEBGL_lose_context').loseContext());
        await expectMessage(page, 'the WebGL context lost', /reset the graphics/, errors, true);
        await Promise.all([page.waitForNavigation(), page.click('#restart')]);
        const logo = await logoOff(page);
        check(logo.off <= 240, 'Restart loads the page again and the logo comes back', `${logo.off} pixels off`);
        await page.close();
    }
}

// A browser with WebGL turned off: the message, and nothing thrown.
async function withoutWebGL(launch, server) {
    const browser = await launch(['--disable-webgl', '--disable-3d-apis']);
    try {
        const errors = [];
        const page = await newPage(browser, errors);
        page.on('console', (line) => { if (line.type() === 'error') errors.push(line.text()); });
        await page.goto(address(server) + '/');
        await expectMessage(page, 'a browser without WebGL', /no WebGL/, errors);
    } finally {
        await browser.close();
    }
}

const chromium = process.env.CHROMIUM || 'chromium';
const baseArgs = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
];
if (process.getuid?.() === 0) baseArgs.push('--no-sandbox'); // Chromium's sandbox refuses root
const launch = (more = []) => puppeteer.launch({
    executablePath: chromium, headless: true, args: [...baseArgs, ...more],
    userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')), protocolTimeout: kLimitMs * 2,
});

// The folder a host gets: at most 4 MiB in all.
const folder = fs.readdirSync(webDir).reduce((sum, name) => sum + fs.statSync(path.join(webDir, name)).size, 0);
check(folder <= 4 * kMiB && !fs.existsSync(path.join(webDir, 'tarvel.data')),
    'the page\'s folder is at most 4 MiB, with the package only gzipped', `${(folder / kMiB).toFixed(2)} MiB`);

const server = await serve(webDir);
const game = await serve(webDir, { prefix: '/games/tarvel/' });
const browser = await launch();
try {
    await firstLoad(browser, server);
    if (!firstLoadOnly) {
        await inAnIframe(browser, game);
        await keysInAnIframe(browser, game);
        await fitted(browser, server);
        await explained(browser, server, fs.readFileSync(path.join(webDir, 'tarvel.data.gz')));
        await withoutWebGL(launch, server);
    }
} catch (error) {
    check(false, 'the page\'s loading was checked to the end', String(error && error.stack || error));
} finally {
    await browser.close();
    server.close();
    game.close();
}
process.exit(failures === 0 ? 0 : 1);
