// The page's figures, beside the desktop window's on the same machine in one run:
//   - download size of each file in dist/, as it is and compressed with gzip and brotli;
//   - time from navigation to play (window.beantobar.ready), cold, in a fresh profile;
//   - frames per second in headless Chromium at 540x960 on the full world (everything bought,
//     workers busy, customers shopping), and the desktop window's under Xvfb
//     (scripts/window-fps.sh) on the same world.
//
//   node bench/web_bench.mjs [--dist DIR] [--desktop BINARY] [--runs N] [--seconds S]
//
// A benchmark, not a test: it prints figures and judges nothing. Needs the desktop build (for
// the full world's store and the window's figures) and the page (bash scripts/web.sh build).

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { dump, freshProfile, launch, openGame, serve, sleep } from '../tests/web/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');

function option(name, fallback) {
    const i = process.argv.indexOf(name);
    return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const dist = path.resolve(option('--dist', path.join(root, 'build', 'web', 'dist')));
const desktop = path.resolve(option('--desktop', path.join(root, 'build', 'release', 'beantobar')));
const runs = Number(option('--runs', '3'));
const seconds = Number(option('--seconds', '10'));
const desktopSize = { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;

function sizes() {
    console.log('download size (as served / gzip -9 / brotli q11):');
    let total = [0, 0, 0];
    for (const name of fs.readdirSync(dist).sort()) {
        const file = path.join(dist, name);
        if (!fs.statSync(file).isFile())
            continue;
        const body = fs.readFileSync(file);
        const gz = zlib.gzipSync(body, { level: 9 }).length;
        const br = zlib.brotliCompressSync(body, {
            params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
        }).length;
        total = [total[0] + body.length, total[1] + gz, total[2] + br];
        console.log(`  ${name.padEnd(28)} ${kib(body.length).padStart(10)} ${kib(gz).padStart(10)} ${kib(br).padStart(10)}`);
    }
    console.log(`  ${'all'.padEnd(28)} ${kib(total[0]).padStart(10)} ${kib(total[1]).padStart(10)} ${kib(total[2]).padStart(10)}`);
}

// The store of the full world, written with the desktop's prefs command, as window-fps.sh does.
function fullWorldStore(dir) {
    const store = path.join(dir, 'full.sqlite3');
    const set = (key, value) =>
        execFileSync(desktop, ['prefs', 'set', key, 'int', String(value), '--save', store]);
    set('GARDENLV', 6);
    set('Gold', 5000);
    set('FACTORYLV', 5);
    set('COCOANUM', 100);
    set('COUNTERLV', 2);
    set('ENDNOW', 1);
    set('LOCKPORTERNUM', 5);
    set('LOCKSELLERNUM', 2);
    [6, 4, 3, 2, 1].forEach((shelves, i) => {
        set(`ISLOCK${i + 1}`, 0);
        set(`CHOCOLATENUM${i + 1}`, shelves);
        set(`PORTEREMPLOYLV${i + 1}`, 1);
    });
    for (const n of [1, 2, 3])
        set(`FARMEREMPLOYLV${n}`, 1);
    for (const n of [1, 2])
        set(`SELLEREMPLOYLV${n}`, 1);
    return store;
}

async function startTimes(port) {
    const times = [];
    for (let i = 0; i < runs; ++i) {
        const browser = await launch(freshProfile());
        try {
            const began = Date.now();
            await openGame(browser, port, { query: `store=start${i}` });
            times.push(Date.now() - began);
        } finally {
            await browser.close();
        }
    }
    console.log(`navigation to play, cold, ${runs} runs: median ${median(times)} ms ` +
                `(${times.join(', ')} ms)`);
}

async function pageFps(port) {
    const browser = await launch(freshProfile());
    try {
        const page = await openGame(browser, port, {
            query: 'store=fps&from=/__store/full.sqlite3',
            viewport: desktopSize,
        });
        const first = await dump(page);
        if ((first.prefs.FACTORYLV || {}).value !== 5)
            throw new Error('the page did not start from the full world\'s store');
        await sleep(2000);
        const frameAt = () => page.evaluate(() => {
            const d = window.beantobar.dump();
            return [performance.now(), (typeof d === 'string' ? JSON.parse(d) : d).frame];
        });
        const a = await frameAt();
        await sleep(seconds * 1000);
        const b = await frameAt();
        const fps = ((b[1] - a[1]) * 1000) / (b[0] - a[0]);
        console.log(`headless Chromium (SwiftShader), 540x960, full world: ${fps.toFixed(1)} fps`);
    } finally {
        await browser.close();
    }
}

function windowFps() {
    const r = spawnSync('bash', [path.join(root, 'scripts', 'window-fps.sh'), desktop, String(os.availableParallelism?.() ?? 2), '540x960', 'full'],
                        { encoding: 'utf8' });
    console.log('desktop window under Xvfb (scripts/window-fps.sh), 540x960, full world:');
    process.stdout.write((r.stdout || '') + (r.stderr || ''));
}

async function main() {
    if (!fs.existsSync(path.join(dist, 'index.html')))
        throw new Error(`no page at ${dist} (bash scripts/web.sh build)`);
    if (!fs.existsSync(desktop))
        throw new Error(`no desktop build at ${desktop} (bash scripts/test.sh)`);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'beantobar-web-bench-'));
    try {
        sizes();
        const store = fullWorldStore(dir);
        const { server, port } = await serve(dist, { '/__store/full.sqlite3': store });
        try {
            await startTimes(port);
            await pageFps(port);
        } finally {
            server.close();
        }
        windowFps();
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

main().catch((err) => {
    console.error(err.message || err);
    process.exit(1);
});
