// The extension's own scripts clip a page into a real sync device over
// loopback: the page converter, the token handshake, the Space list, the
// pictures and the note. The device is tests/helpers/sync_device_child, at
// the path in TESSALINE_SYNC_DEVICE_CHILD; the pictures come from a small
// web server of the test's own.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { spawn } = require('node:child_process');

const source = path.join(__dirname, '..', '..', 'assets', 'extension', 'src');
const TessalinePage = require(path.join(source, 'page_markdown.js'));
const TessalineClipper = require(path.join(source, 'clipper_api.js'));
const { parseHtml } = require('./tiny_dom.js');

const ORIGIN = 'chrome-extension://abcdefghijklmnopabcdefghijklmnop';
const PNG = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3, 4]);
const JPEG = Buffer.from([255, 216, 255, 224, 5, 6, 7, 8]);
const MP4 = Buffer.from([0, 0, 0, 24, 102, 116, 121, 112, 105, 115, 111, 109, 9, 9, 9]);
const WEBM = Buffer.from([26, 69, 223, 163, 1, 2, 3]);

// A sync device in a child process, driven by JSON lines.
class Device {
  static async start(root, options = []) {
    const device = new Device();
    device.process = spawn(process.env.TESSALINE_SYNC_DEVICE_CHILD, [root, ...options],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    device.replies = new Map();
    device.next = 1;
    const ready = new Promise((resolve, reject) => {
      device.process.on('exit', (code) => reject(new Error('device exited with ' + code)));
      readline.createInterface({ input: device.process.stdout }).on('line', (line) => {
        const message = JSON.parse(line);
        if (message.event === 'ready')
          resolve(message);
        else if (device.replies.has(message.id))
          device.replies.get(message.id)(message);
      });
    });
    const info = await ready;
    device.port = info.port;
    return device;
  }

  call(command) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.replies.set(id, (message) => (message.error ? reject(new Error(message.error)) : resolve(message.result)));
      this.process.stdin.write(JSON.stringify({ id, ...command }) + '\n');
    });
  }

  stop() {
    this.process.removeAllListeners('exit');
    this.process.stdin.end();
    return new Promise((resolve) => this.process.on('close', resolve));
  }
}

function memoryStore() {
  let token = '';
  return {
    get: () => token,
    set: (value) => { token = value; },
    clear: () => { token = ''; },
  };
}

// fetch as the browser sends it from the extension: with the extension's
// origin.
function extensionFetch(url, init = {}) {
  return fetch(url, { ...init, headers: { ...(init.headers || {}), origin: ORIGIN } });
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

const PAGE = `<!doctype html>
<html><head><title>Tide Tables</title><meta property="og:site_name" content="Harbour Notes">
<meta name="description" content="When the sea comes in."></head>
<body><nav><a href="/">Home</a></nav>
<article>
<h1>Tide Tables</h1>
<p>Read the <a href="/guide.html">guide</a> before you <strong>sail</strong>.</p>
<h2>Ports</h2>
<ul><li>Brest</li><li>Cork<ul><li>inner harbour</li></ul></li></ul>
<table><tr><th>Port</th><th>High</th></tr><tr><td>Brest</td><td>06:10</td></tr></table>
<p><img src="/pictures/map.png" alt="map"></p>
<img src="pictures/boat.jpg" alt="boat">
<p>Lost: <img src="/gone.png" alt="gone"></p>
</article>
<footer>Copyright</footer>
</body></html>`;

test('a page clips into the library with its pictures', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaline-clipper-'));
  const pictures = http.createServer((request, response) => {
    const body = { '/pictures/map.png': [PNG, 'image/png'], '/articles/pictures/boat.jpg': [JPEG, 'image/jpeg'] }[request.url];
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': body[1] }).end(body[0]);
  });
  const picturesPort = await listen(pictures);
  const device = await Device.start(root);
  t.after(async () => {
    pictures.close();
    await device.stop();
    fs.rmSync(root, { recursive: true, force: true });
  });

  const pageUrl = `http://127.0.0.1:${picturesPort}/articles/tides.html`;
  const page = TessalinePage.extractPage(parseHtml(PAGE), pageUrl, null);
  const map = `http://127.0.0.1:${picturesPort}/pictures/map.png`;
  const boat = `http://127.0.0.1:${picturesPort}/articles/pictures/boat.jpg`;
  const gone = `http://127.0.0.1:${picturesPort}/gone.png`;
  assert.equal(page.title, 'Tide Tables');
  assert.equal(page.site, 'Harbour Notes');
  assert.equal(page.excerpt, 'When the sea comes in.');
  assert.deepEqual(page.images, [map, boat, gone]);
  assert.equal(page.markdown, [
    '# Tide Tables',
    `Read the [guide](http://127.0.0.1:${picturesPort}/guide.html) before you **sail**.`,
    '## Ports',
    '- Brest\n- Cork\n  - inner harbour',
    '| Port | High |\n| --- | --- |\n| Brest | 06:10 |',
    `![map](${map})`,
    `![boat](${boat})`,
    `Lost: ![gone](${gone})`,
  ].join('\n\n'));

  const store = memoryStore();
  const clipper = TessalineClipper.createClipper({
    base: `http://127.0.0.1:${device.port}`, fetchImpl: extensionFetch, store,
  });

  // Nobody in the application to ask: no token.
  await device.call({ cmd: 'clipPolicy', policy: 'none' });
  await assert.rejects(clipper.connect(), { code: 'unsupported' });
  await device.call({ cmd: 'clipPolicy', policy: 'yes' });
  const token = await clipper.connect();
  assert.match(token, /^[a-z]{2}_[A-Za-z0-9_-]{32}$/);

  const spaceUuid = await device.call({ cmd: 'createProject', name: 'Sailing' });
  const spaces = await clipper.projects();
  assert.deepEqual(spaces.map((space) => [space.uuid, space.short_name, space.depth]), [[spaceUuid, 'Sailing', 0]]);

  const saved = await clipper.clipPage(page, {
    tags: ['sea', '#boats'], projectUuid: spaceUuid,
    loadImage: (url) => TessalineClipper.fetchImage(url, fetch),
  });
  assert.equal(saved.ok, true);
  assert.equal(saved.title, 'Tide Tables');
  assert.equal(saved.project_uuid, spaceUuid);

  const [note] = await device.call({
    cmd: 'sql', sql: 'SELECT content, project_uuid FROM notes WHERE uuid = ?', args: [saved.uuid],
  });
  const names = [...note.content.matchAll(/!\[[a-z]+\]\((clip_[0-9]+_[0-9]+\.[a-z]+)\)/g)].map((m) => m[1]);
  assert.equal(names.length, 2, note.content);
  assert.match(names[0], /\.png$/);
  assert.match(names[1], /\.jpg$/);
  assert.ok(note.content.startsWith('# Tide Tables\n\nRead the [guide]('), note.content);
  assert.ok(note.content.includes('| Port | High |\n| --- | --- |\n| Brest | 06:10 |'), note.content);
  assert.ok(note.content.includes('#sea #boats'), note.content);
  // A picture that could not be loaded keeps its web address.
  assert.ok(note.content.includes(`Lost: ![gone](${gone})`), note.content);
  assert.ok(note.content.includes(`[Original](${pageUrl})`) || note.content.includes(`[原文](${pageUrl})`), note.content);
  assert.equal(note.project_uuid, spaceUuid);
  assert.deepEqual(fs.readFileSync(path.join(root, 'images', names[0])), PNG);
  assert.deepEqual(fs.readFileSync(path.join(root, 'images', names[1])), JPEG);

  // A token that no longer holds is dropped, so the popup asks to connect.
  store.set('tl_stale');
  await assert.rejects(clipper.projects(), { code: 'bad-token' });
  assert.equal(store.get(), '');
});

test('a selection is clipped instead of the article', () => {
  const doc = parseHtml('<html><head><title>Long read</title></head><body><article><p>All of it.</p></article></body></html>');
  const selection = parseHtml('<p>Only <em>this</em> part.</p><blockquote><p>and a quote</p></blockquote>');
  const page = TessalinePage.extractPage(doc, 'https://example.org/read', selection);
  assert.equal(page.markdown, 'Only *this* part.\n\n> and a quote');
  assert.equal(page.site, 'example.org');
  assert.equal(page.excerpt, 'Only this part. and a quote');
});

const FILM_PAGE = `<!doctype html>
<html><head><title>Launch Day</title></head>
<body><article>
<h1>Launch Day</h1>
<p>The boat goes in.</p>
<video src="/films/launch.mp4" title="The launch" controls></video>
<div><video controls><source src="films/wake.webm" type="video/webm"></video></div>
<video src="blob:https://example.org/1234"></video>
<video src="/films/gone.mp4"></video>
</article></body></html>`;

// A device in a fresh library started with deviceOptions, beside a web
// server of FILM_PAGE's films; both end with the test.
async function filmsAndDevice(t, deviceOptions = []) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaline-clipper-'));
  const films = http.createServer((request, response) => {
    const body = { '/films/launch.mp4': [MP4, 'video/mp4'], '/articles/films/wake.webm': [WEBM, 'video/webm'] }[request.url];
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': body[1] }).end(body[0]);
  });
  const filmsPort = await listen(films);
  const device = await Device.start(root, deviceOptions);
  t.after(async () => {
    films.close();
    await device.stop();
    fs.rmSync(root, { recursive: true, force: true });
  });
  return { root, device, base: `http://127.0.0.1:${filmsPort}` };
}

test("a page's videos are stored through the video route", async (t) => {
  const { root, device, base } = await filmsAndDevice(t);
  const page = TessalinePage.extractPage(parseHtml(FILM_PAGE), `${base}/articles/launch.html`, null);
  const launch = `${base}/films/launch.mp4`;
  const wake = `${base}/articles/films/wake.webm`;
  const gone = `${base}/films/gone.mp4`;
  // A stream the page assembles itself cannot be fetched: left out.
  assert.deepEqual(page.videos, [launch, wake, gone]);
  assert.equal(page.markdown,
    ['# Launch Day', 'The boat goes in.', `![The launch](${launch})`, `![](${wake})`, `![](${gone})`].join('\n\n'));

  await device.call({ cmd: 'clipPolicy', policy: 'yes' });
  const clipper = TessalineClipper.createClipper({
    base: `http://127.0.0.1:${device.port}`, fetchImpl: extensionFetch, store: memoryStore(),
  });
  await clipper.connect();
  const saved = await clipper.clipPage(page, {
    loadImage: (url) => TessalineClipper.fetchImage(url, fetch),
    loadVideo: (url) => TessalineClipper.fetchVideo(url, fetch),
  });
  const [note] = await device.call({ cmd: 'sql', sql: 'SELECT content FROM notes WHERE uuid = ?', args: [saved.uuid] });
  const names = [...note.content.matchAll(/!\[[A-Za-z ]*\]\((clip_[0-9]+_[0-9]+\.[a-z0-9]+)\)/g)].map((m) => m[1]);
  assert.equal(names.length, 2, note.content);
  assert.match(names[0], /\.mp4$/);
  assert.match(names[1], /\.webm$/);
  assert.deepEqual(fs.readFileSync(path.join(root, 'videos', names[0])), MP4);
  assert.deepEqual(fs.readFileSync(path.join(root, 'videos', names[1])), WEBM);
  // A video that could not be loaded keeps its web address.
  assert.ok(note.content.includes(`![](${gone})`), note.content);
});

// Beyond the day's total for clipped media, a video keeps its web address,
// the note is saved, and the popup is told why.
test("videos beyond the day's total stay web links", async (t) => {
  const { root, device, base } = await filmsAndDevice(t, ['--clip-daily-bytes', String(MP4.length)]);
  const page = TessalinePage.extractPage(parseHtml(FILM_PAGE), `${base}/articles/launch.html`, null);
  await device.call({ cmd: 'clipPolicy', policy: 'yes' });
  const clipper = TessalineClipper.createClipper({
    base: `http://127.0.0.1:${device.port}`, fetchImpl: extensionFetch, store: memoryStore(),
  });
  await clipper.connect();
  const saved = await clipper.clipPage(page, { loadVideo: (url) => TessalineClipper.fetchVideo(url, fetch) });
  assert.deepEqual(saved.mediaRefused, ['daily-limit']);
  const [note] = await device.call({ cmd: 'sql', sql: 'SELECT content FROM notes WHERE uuid = ?', args: [saved.uuid] });
  assert.match(note.content, /!\[The launch\]\(clip_[0-9]+_[0-9]+\.mp4\)/);
  assert.ok(note.content.includes(`![](${base}/articles/films/wake.webm)`), note.content);
  assert.equal(fs.readdirSync(path.join(root, 'videos')).length, 1);
});

const COMMENTS_PAGE = `<!doctype html>
<html><head><title>Tide Tables</title></head>
<body><article><h1>Tide Tables</h1><p>The article.</p></article>
<section class="comments">
<div class="comment" id="comment-7"><header><a class="author" href="/u/ann">Ann Reed</a></header>
<div class="comment-body"><p>Brest is <em>early</em> today.</p><p>Check twice.</p></div></div>
<shreddit-comment author="salty_sam"><p>Cork too.</p></shreddit-comment>
</section>
<p id="outside">Not a comment.</p>
</body></html>`;

test('a selected comment is clipped quoted and signed', () => {
  const doc = parseHtml(COMMENTS_PAGE);
  const find = (node, test) => {
    if (test(node))
      return node;
    for (const child of node.childNodes || []) {
      const found = find(child, test);
      if (found)
        return found;
    }
    return null;
  };
  const byTag = (name) => find(doc, (node) => node.nodeName === name);
  const body = find(doc, (node) => node.getAttribute && node.getAttribute('class') === 'comment-body');
  const selected = parseHtml('<p>Brest is <em>early</em> today.</p><p>Check twice.</p>');

  // The selection starts inside the comment's text: the whole comment is the
  // one it belongs to, not its body part nor the list of all comments.
  const anchor = body.childNodes[0].childNodes[0];
  assert.equal(TessalinePage.commentOf(anchor).getAttribute('id'), 'comment-7');
  const page = TessalinePage.extractPage(doc, 'https://harbour.example/tides', selected, anchor);
  assert.equal(page.markdown, '> Brest is *early* today.\n>\n> Check twice.\n\n— Ann Reed');
  assert.deepEqual(page.comment, { author: 'Ann Reed' });
  assert.equal(page.excerpt, 'Brest is early today. Check twice.');
  assert.equal(page.title, 'Tide Tables');

  // A comment element of its own names its author in an attribute.
  const sam = byTag('SHREDDIT-COMMENT');
  const reply = TessalinePage.extractPage(doc, 'https://harbour.example/tides', parseHtml('<p>Cork too.</p>'),
    sam.childNodes[0]);
  assert.equal(reply.markdown, '> Cork too.\n\n— salty_sam');

  // A selection outside any comment is a plain selection.
  const outside = find(doc, (node) => node.getAttribute && node.getAttribute('id') === 'outside');
  const plain = TessalinePage.extractPage(doc, 'https://harbour.example/tides', parseHtml('<p>Not a comment.</p>'),
    outside.childNodes[0]);
  assert.equal(plain.markdown, 'Not a comment.');
  assert.equal(plain.comment, undefined);
});
