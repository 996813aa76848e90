// What the browser tests and the browser benchmark share: the page served from dist/ on
// 127.0.0.1 only, Debian's Chromium started headless through puppeteer-core, and the game read
// through window.beantobar (ready, dump()).

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// A phone held upright: 390 x 844 CSS pixels at three device pixels each.
export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The desktop window's size, at one device pixel a CSS pixel, for comparing pictures.
export const desktopSize = { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// ---------------------------------------------------------------------------------------------
// The page, served as it is from dist/.

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.css': 'text/css',
};

// `routes` maps a path of the server to a file outside dist/ (a gallery picture, a store).
export function serve(folder, routes = {}) {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://127.0.0.1');
        let file = path.normalize(path.join(folder, decodeURIComponent(url.pathname)));
        if (!file.startsWith(folder)) {
            res.writeHead(403).end();
            return;
        }
        if (routes[url.pathname])
            file = routes[url.pathname];
        else if (fs.existsSync(file) && fs.statSync(file).isDirectory())
            file = path.join(file, 'index.html');
        fs.readFile(file, (err, body) => {
            if (err) {
                res.writeHead(404).end();
                return;
            }
            res.writeHead(200, {
                'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-store',
            });
            res.end(body);
        });
    });
    return new Promise((resolve) =>
        server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })));
}

// ---------------------------------------------------------------------------------------------
// The browser.

export function findChromium() {
    if (process.env.BEANTOBAR_CHROMIUM)
        return process.env.BEANTOBAR_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
        if (found.status === 0 && found.stdout.trim())
            return found.stdout.trim();
    }
    throw new Error('no chromium on PATH (set BEANTOBAR_CHROMIUM to its path)');
}

let chromium = null;

export async function launch(profile) {
    const args = [
        '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    ];
    // Chromium refuses to start as root inside its sandbox; a player's browser never runs so.
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: (chromium ??= findChromium()),
        headless: true,
        userDataDir: profile,
        args,
        protocolTimeout: 180000,
    });
}

export function freshProfile() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'beantobar-profile-'));
}

// Opens the game in a new tab and waits until play has started; `errors` gathers what the page
// reports as an error on its console or as an uncaught exception.
export async function openGame(browser, port, { query = '', viewport = phone, errors = [] } = {}) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on('console', (msg) => {
        if (msg.type() === 'error')
            errors.push(msg.text());
    });
    page.on('pageerror', (err) => errors.push(String(err)));
    await page.goto(`http://127.0.0.1:${port}/${query ? '?' + query : ''}`, { waitUntil: 'load' });
    // `ready` is a promise: waited for as one, with a time limit of its own.
    await page.waitForFunction(() => typeof window.beantobar === 'object', { timeout: 60000 });
    await page.evaluate(() => Promise.race([
        window.beantobar.ready.then(() => true),
        new Promise((_, reject) => setTimeout(() => reject(new Error('play did not start in 60 s')), 60000)),
    ]));
    return page;
}

export function dump(page) {
    return page.evaluate(() => {
        const d = window.beantobar.dump();
        return typeof d === 'string' ? JSON.parse(d) : d;
    });
}

export function stored(d, key) {
    const entry = d.prefs && d.prefs[key];
    return entry ? entry.value : undefined;
}

export function playerAt(d) {
    const p = d.managers.PlayerMgr.position;
    return { x: p[0], z: p[2] };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(page, test, { timeout = 30000, every = 250, what = 'the game' } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
        const d = await dump(page);
        if (test(d))
            return d;
        if (Date.now() > end)
            throw new Error(`timed out waiting for ${what}`);
        await sleep(every);
    }
}

// A thumb on the joystick area: down at `from` (CSS pixels from the top left), a short slide to
// `to`, held there for `seconds` of the game's own time, then lifted. Returns the game time at
// which the slide ended and the one at which the thumb came up.
export async function thumb(page, from, to, seconds) {
    await page.touchscreen.touchStart(from.x, from.y);
    for (let i = 1; i <= 3; ++i)
        await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 3,
                                         from.y + ((to.y - from.y) * i) / 3);
    const start = (await dump(page)).time;
    let now = start;
    while (now - start < seconds) {
        await sleep(20);
        now = await page.evaluate(() => {
            const d = window.beantobar.dump();
            return (typeof d === 'string' ? JSON.parse(d) : d).time;
        });
    }
    await page.touchscreen.touchEnd();
    // The finger lifts when the page has taken the touch's end, which on a busy machine is a few
    // frames after the last look at the clock: the time read after it is when it let go.
    const end = (await dump(page)).time;
    return { start, end: Math.max(now, end) };
}


