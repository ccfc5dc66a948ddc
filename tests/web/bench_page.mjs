// Frames a second of the page in the level, in headless Chromium on its
// software WebGL (SwiftShader), with the browser's frame cap lifted:
//   node bench_page.mjs WEB_DIR [SECONDS] [ROUNDS]
// Prints one line per round and the median. docs/performance.md sets it
// beside the native game on Mesa's llvmpipe (tools/bench-web.sh runs both).
// BENCH_SHOT=FILE keeps a screenshot of the page at the end.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webDir, secondsArg, roundsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10), rounds = Number(roundsArg || 3);
const root = path.resolve(webDir);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname;
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file)) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-frame-rate-limit', '--disable-gpu-vsync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || 'chromium',
    headless: true, args, userDataDir: profile });
const page = await browser.newPage();
await page.setViewport({ width: 1000, height: 760 });
await page.goto(`http://127.0.0.1:${server.address().port}/`);
const drawn = () => page.evaluate(() => (window.Module && window.Module.framesDrawn) || 0);
const frames = async (n) => {
    const start = await drawn();
    await page.waitForFunction((m) => (window.Module.framesDrawn || 0) >= m, { timeout: 60000 }, start + n);
};
const origin = await page.evaluate(() => {
    const r = document.querySelector('#canvas').getBoundingClientRect();
    return { x: r.left, y: r.top };
});
const click = async (x, y) => {
    await page.mouse.move(origin.x + x, origin.y + y);
    await page.mouse.down();
    await frames(2);
    await page.mouse.up();
    await frames(2);
};
await frames(2);
await click(400, 300); // the logo
await click(400, 300); // the title
// The menu's items come 2 s after its static; the top item then starts the level.
await page.waitForFunction(() => performance.now() > 0, {});
await new Promise((resolve) => setTimeout(resolve, 3500));
await click(300, 316);
await new Promise((resolve) => setTimeout(resolve, 1000));
const results = [];
for (let round = 0; round < rounds; ++round) {
    const start = await drawn(), t0 = Date.now();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const fps = ((await drawn()) - start) / ((Date.now() - t0) / 1000);
    results.push(fps);
    console.log(`round ${round + 1}: ${fps.toFixed(1)} frames a second`);
}
// The picture it measured, to see that it was the level.
if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
results.sort((a, b) => a - b);
console.log(`median: ${results[Math.floor(results.length / 2)].toFixed(1)} frames a second`);
await browser.close();
server.close();
