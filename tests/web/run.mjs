// The game's page played in a real browser: Debian's Chromium, headless, driven through
// puppeteer-core against build/web/dist served on 127.0.0.1 only. Each case opens the page as a
// player's phone would and reads the game through window.beantobar (ready, dump()).
//
//   node tests/web/run.mjs [--dist DIR] [--only NAME] [--desktop BINARY]
//
// Prints one line a case and then "N passed, N failed"; exits 1 when any failed.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
    desktopSize, dump, freshProfile, launch, openGame, phone, playerAt, serve, sleep, stored,
    thumb, waitFor,
} from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

function option(name, fallback) {
    const i = process.argv.indexOf(name);
    return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const dist = path.resolve(option('--dist', path.join(root, 'build', 'web', 'dist')));
const only = option('--only', '');
const desktop = path.resolve(option('--desktop', path.join(root, 'build', 'release', 'beantobar')));
const gallery = path.join(root, 'tests', 'gallery');

// The desktop game, headless, with the same drag: a fraction of the screen as the browser's.
function desktopWalk(fraction, seconds) {
    if (!fs.existsSync(desktop))
        throw new Error(`the desktop build is needed to compare with: ${desktop} (bash scripts/test.sh)`);
    const w = 540, h = 960;
    const x = Math.round(w / 2), y = Math.round(h * (1 - 0.6875));
    const dx = Math.round(fraction.x * w), dy = -Math.round(fraction.y * h);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'beantobar-desktop-'));
    const script = path.join(dir, 'walk.txt');
    fs.writeFileSync(script, [
        `0.5 down ${x} ${y}`,
        `0.52 drag ${x + dx / 3} ${y + dy / 3}`,
        `0.53 drag ${x + (2 * dx) / 3} ${y + (2 * dy) / 3}`,
        `0.54 drag ${x + dx} ${y + dy}`,
        `${(0.54 + seconds).toFixed(4)} up ${x + dx} ${y + dy}`,
        '',
    ].join('\n'));
    const out = execFileSync(desktop, ['--headless', '--screen', `${w}x${h}`, '--seconds',
        String(seconds + 2), '--input', script, '--save', path.join(dir, 'prefs.sqlite3'),
        '--dump', '-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
    fs.rmSync(dir, { recursive: true, force: true });
    return playerAt(JSON.parse(out));
}

// ---------------------------------------------------------------------------------------------
// Pictures: the page compares a screenshot with a gallery picture on a canvas, by the gallery
// test's own rule (a pixel differs when a channel is more than 24 away; at most 0.5 % may).

async function shareDiffering(page, shotBase64, referenceUrl) {
    return page.evaluate(async (shot, ref) => {
        const load = (src) => new Promise((resolve, reject) => {
            const img = new Image();
            img.onload = () => resolve(img);
            img.onerror = () => reject(new Error('cannot load ' + src.slice(0, 40)));
            img.src = src;
        });
        const [a, b] = await Promise.all([load('data:image/png;base64,' + shot), load(ref)]);
        if (a.width !== b.width || a.height !== b.height)
            return { error: `sizes differ: ${a.width}x${a.height} against ${b.width}x${b.height}` };
        const pixels = (img) => {
            const c = document.createElement('canvas');
            c.width = img.width;
            c.height = img.height;
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            return g.getImageData(0, 0, img.width, img.height).data;
        };
        const pa = pixels(a), pb = pixels(b);
        let differing = 0;
        for (let i = 0; i < pa.length; i += 4)
            if (Math.abs(pa[i] - pb[i]) > 24 || Math.abs(pa[i + 1] - pb[i + 1]) > 24 ||
                Math.abs(pa[i + 2] - pb[i + 2]) > 24)
                ++differing;
        return { share: differing / (pa.length / 4) };
    }, shotBase64, referenceUrl);
}

// ---------------------------------------------------------------------------------------------
// The cases.

const cases = [];
const test = (name, body) => cases.push({ name, body });

// Where a thumb rests on the joystick area of a phone: the lower middle of the screen.
const rest = { x: phone.width / 2, y: phone.height * 0.6875 };

test('the page starts without an error and play begins', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const errors = [];
        const page = await openGame(browser, port, { query: 'store=start', errors });
        const d = await dump(page);
        if (d.gameState !== 'Battle')
            throw new Error(`the game is in ${d.gameState}, not in play`);
        if (!d.managers || !d.managers.PlayerMgr || !Array.isArray(d.objects) || !d.objects.length)
            throw new Error('dump() lacks the managers and objects of --dump');
        await sleep(1000);
        if (errors.length)
            throw new Error('the console reported: ' + errors.join(' | '));
    } finally {
        await browser.close();
    }
});

test('a touch drag on a phone moves the player as far as on the desktop', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, { query: 'store=drag' });
        await sleep(500);
        const before = playerAt(await dump(page));
        // Straight down the pickup alley, a fifth of the screen's height: full speed either way.
        const slide = { x: 0, y: 0.2 };
        const held = await thumb(page, rest,
            { x: rest.x + slide.x * phone.width, y: rest.y + slide.y * phone.height }, 1.5);
        await sleep(500);
        const after = playerAt(await dump(page));
        const walked = Math.hypot(after.x - before.x, after.z - before.z);
        const there = desktopWalk(slide, held.end - held.start);
        const reference = Math.hypot(there.x - 0, there.z - -21);
        if (!(reference > 1))
            throw new Error(`the desktop reference walked only ${reference.toFixed(2)}`);
        if (Math.abs(walked - reference) > 0.15 * reference)
            throw new Error(`walked ${walked.toFixed(2)} in the browser, ${reference.toFixed(2)} on the desktop`);
        if (!(after.z < before.z))
            throw new Error('a drag down the screen did not walk towards the camera');
    } finally {
        await browser.close();
    }
});

// Walks from the start onto the first tree's pad (up and to the left) and stands there until it
// is bought. Returns the page.
async function buyFirstTree(page) {
    await sleep(500);
    // The same slide as the desktop gallery's first tree: 60 pixels left and 65 up.
    await thumb(page, rest, { x: rest.x - 60, y: rest.y - 65 }, 0.95);
    return waitFor(page, (d) => (stored(d, 'GARDENLV') || 0) >= 1,
                   { timeout: 20000, what: 'the first tree to be bought' });
}

test('the first tree is bought by walking onto its pad', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, { query: 'store=tree' });
        const d = await buyFirstTree(page);
        if (stored(d, 'Gold') !== 45)
            throw new Error(`the wallet holds ${stored(d, 'Gold')} after the 5-gold tree`);
        // The purchase is felt: a pulse through the browser's vibration.
        const pulses = await page.evaluate(() => window.Module.vibrations || 0);
        if (pulses < 1)
            throw new Error('buying the tree asked the phone for no vibration');
    } finally {
        await browser.close();
    }
});

test('a reload in a new browser on the same profile finds the tree bought', async ({ port }) => {
    const profile = freshProfile();
    let browser = await launch(profile);
    try {
        const page = await openGame(browser, port, { query: 'store=reload' });
        await buyFirstTree(page);
        // A purchase reaches the browser's own storage within a second.
        await sleep(1500);
    } finally {
        await browser.close();
    }
    browser = await launch(profile);
    try {
        const page = await openGame(browser, port, { query: 'store=reload' });
        const d = await dump(page);
        if ((stored(d, 'GARDENLV') || 0) < 1)
            throw new Error('the tree bought before the browser closed is not bought after');
        if (stored(d, 'Gold') !== 45)
            throw new Error(`the wallet holds ${stored(d, 'Gold')} after the reload, not 45`);
    } finally {
        await browser.close();
    }
});

// The centre of a UI object of the dump, in the page's points: its rect is in canvas units with
// y up, and the HUD's root spans the whole canvas, which fills the phone's screen.
function uiCentre(d, objectPath, viewport = phone) {
    const rectOf = (p) => {
        const o = d.objects.find((x) => x.path === p);
        const r = o && o.components.find((c) => c.type === 'RectTransform');
        if (!r)
            throw new Error(`no ${p} in the dump`);
        return r.rect;
    };
    const canvas = rectOf('UIRoot/Normal/Win_BattleWindow');
    const r = rectOf(objectPath);
    const x = ((r[0] + r[2]) / 2 - canvas[0]) / (canvas[2] - canvas[0]);
    const y = 1 - ((r[1] + r[3]) / 2 - canvas[1]) / (canvas[3] - canvas[1]);
    return { x: x * viewport.width, y: y * viewport.height };
}

const pauseOpen = (d) => d.openWindows.includes('PauseWindow');

test('the pause button and the back gesture stop the game until resume', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, { query: 'store=pause' });
        let d = await waitFor(page, (s) => s.time >= 1, { what: 'a second of play' });
        const button = uiCentre(d, 'UIRoot/Normal/Win_BattleWindow/PauseBtn');
        await page.touchscreen.tap(button.x, button.y);
        d = await waitFor(page, pauseOpen, { what: 'the pause window' });
        const stopped = d.time;
        await sleep(1500);
        d = await dump(page);
        if (d.time !== stopped)
            throw new Error(`the game ran on while paused: ${stopped} s, then ${d.time} s`);
        await sleep(400); // the window's opening animation, on real time
        const resume = uiCentre(await dump(page), 'UIRoot/Modal/Win_PauseWindow/card/resume');
        await page.touchscreen.tap(resume.x, resume.y);
        d = await waitFor(page, (s) => !pauseOpen(s) && s.time > stopped + 0.5,
                          { what: 'play to go on after Resume' });
        // The phone's back gesture pauses as the button does.
        await page.evaluate(() => history.back());
        d = await waitFor(page, pauseOpen, { what: 'the pause window after going back' });
    } finally {
        await browser.close();
    }
});

test('the autopilot plays a minute and buys', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, { query: 'autopilot&store=autopilot' });
        const d = await waitFor(page, (s) => s.time >= 60, { timeout: 240000, every: 2000,
                                                            what: 'a minute of play' });
        const trees = stored(d, 'GARDENLV') || 0;
        const factory = stored(d, 'FACTORYLV');
        if (trees < 1 || factory === undefined || factory < 0)
            throw new Error(`after a minute the autopilot has ${trees} trees and factory level ${factory}`);
    } finally {
        await browser.close();
    }
});

test('the start looks like the desktop gallery start', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        // The gallery's moment: 30 frames of 1/60 s, then held still to be looked at.
        const page = await openGame(browser, port, {
            query: 'store=look&dt=0.0166667&frames=30',
            viewport: desktopSize,
        });
        await waitFor(page, (d) => d.frame >= 30, { what: '30 frames' });
        await sleep(300);
        const shot = await page.screenshot({ encoding: 'base64' });
        const result = await shareDiffering(page, shot, `http://127.0.0.1:${port}/__gallery/start.png`);
        if (result.error)
            throw new Error(result.error);
        if (result.share > 0.005) {
            const kept = path.join(os.tmpdir(), 'beantobar-web-start.png');
            fs.writeFileSync(kept, Buffer.from(shot, 'base64'));
            throw new Error(`${(100 * result.share).toFixed(2)} % of the pixels differ (kept ${kept})`);
        }
    } finally {
        await browser.close();
    }
});

// A staffed business (one farmer, porter and seller on the first line) made by the desktop
// build, for the page to start from.
function staffedStore() {
    if (!fs.existsSync(desktop))
        throw new Error(`the desktop build is needed to make a store: ${desktop} (bash scripts/test.sh)`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'beantobar-away-'));
    const save = path.join(dir, 'prefs.sqlite3');
    for (const pair of ['GARDENLV=1', 'EMPLOYOBJ=1', 'FACTORYLV=1', 'ISLOCK1=0', 'CHOCOLATENUM1=1',
        'COUNTERLV=1', 'LOCKPORTERNUM=1', 'LOCKSELLERNUM=1', 'FARMEREMPLOYLV1=1',
        'PORTEREMPLOYLV1=1', 'SELLEREMPLOYLV1=1', 'Gold=0']) {
        const [key, value] = pair.split('=');
        execFileSync(desktop, ['prefs', 'set', key, 'int', value, '--save', save]);
    }
    return save;
}

test('a page hidden for an hour pays the staffed business on its return', async ({ port }) => {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, { query: 'store=away&from=/__away/prefs.sqlite3' });
        const before = await dump(page);
        if (stored(before, 'SELLEREMPLOYLV1') !== 1)
            throw new Error('the page did not start from the staffed store');
        if (before.openWindows.includes('WelcomeBackWindow'))
            throw new Error('a store never played before greets the player back');
        // Hidden, then an hour later by the page's clock, shown again (after this call returns:
        // the game opens again from its store, measuring its business, on the page's own time).
        await page.evaluate(() => {
            Module._beantobar_page_hidden(1);
            const real = Date.now;
            Date.now = () => real() + 3600 * 1000;
            setTimeout(() => Module._beantobar_page_hidden(0), 0);
        });
        const d = await waitFor(page, (s) => s.openWindows.includes('WelcomeBackWindow'),
                                { what: 'the welcome back', timeout: 120000, every: 1000 });
        const away = d.managers.AwayMgr.credit;
        if (!away || away.paid !== 3600 || away.gold <= 0)
            throw new Error(`the hour away paid ${JSON.stringify(away)}`);
        if (stored(d, 'ledger.earned.away') !== away.gold || stored(d, 'Gold') < away.gold)
            throw new Error(`the away account holds ${stored(d, 'ledger.earned.away')}, the wallet ` +
                            `${stored(d, 'Gold')}, for ${away.gold} paid`);
    } finally {
        await browser.close();
    }
});

// ---------------------------------------------------------------------------------------------

async function main() {
    if (!fs.existsSync(path.join(dist, 'index.html'))) {
        console.error(`no page at ${dist} (bash scripts/web.sh build)`);
        process.exit(1);
    }
    const { server, port } = await serve(dist, {
        '/__gallery/start.png': path.join(gallery, 'start.png'),
        '/__away/prefs.sqlite3': staffedStore(),
    });
    let passed = 0, failed = 0;
    for (const c of cases) {
        if (only && !c.name.includes(only))
            continue;
        const began = Date.now();
        try {
            await c.body({ port });
            ++passed;
            console.log(`ok    ${c.name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
        } catch (err) {
            ++failed;
            console.log(`FAIL  ${c.name} (${((Date.now() - began) / 1000).toFixed(1)} s): ${err.message}`);
        }
    }
    server.close();
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
}

main().catch((err) => {
    console.error(err);
    process.exit(1);
});
