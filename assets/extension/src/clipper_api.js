// The Tessaline clipper endpoints on this computer. The token comes from
// "/clip/auth" once the user allows the extension in Tessaline (or is pasted
// by hand) and goes with every other request in "x-clip-token".
(function (root) {
  'use strict';

  const DEFAULT_BASE = 'http://127.0.0.1:47821';
  // The largest video Tessaline stores.
  const VIDEO_CAP_BYTES = 150 * 1024 * 1024;
  // Why Tessaline keeps a picture or video out: its disk would be too full,
  // or today's clipped media reached their total.
  const BUDGET_CODES = ['disk-full', 'daily-limit'];

  class ClipperError extends Error {
    // code: the endpoint's "error" text ("bad-token", "denied", ...) or
    // "offline" when Tessaline did not answer.
    constructor(code, status) {
      super(code);
      this.code = code;
      this.status = status;
    }
  }

  // fetchImpl: the fetch to use. store: { get(), set(token), clear() }, each
  // may return a promise.
  function createClipper({ base = DEFAULT_BASE, fetchImpl = root.fetch.bind(root), store }) {
    async function request(method, path, { body, contentType, withToken = true } = {}) {
      const headers = {};
      if (contentType)
        headers['content-type'] = contentType;
      if (withToken) {
        const token = await store.get();
        if (!token)
          throw new ClipperError('bad-token', 401);
        headers['x-clip-token'] = token;
      }
      let response;
      try {
        response = await fetchImpl(base + path, { method, headers, body });
      } catch (error) {
        throw new ClipperError('offline', 0);
      }
      let answer = {};
      try {
        answer = await response.json();
      } catch (error) {
        answer = {};
      }
      if (response.status !== 200) {
        const code = typeof answer.error === 'string' ? answer.error : 'http-' + response.status;
        if (code === 'bad-token')
          await store.clear();
        throw new ClipperError(code, response.status);
      }
      return answer;
    }

    // Asks Tessaline for the token; the user allows it there.
    async function connect() {
      const answer = await request('POST', '/clip/auth', { withToken: false });
      await store.set(answer.token);
      return answer.token;
    }

    async function projects() {
      return (await request('GET', '/projects')).projects || [];
    }

    async function uploadImage(bytes, contentType) {
      return (await request('POST', '/clip/media', { body: bytes, contentType: contentType || 'application/octet-stream' })).name;
    }

    async function uploadVideo(bytes, contentType) {
      return (await request('POST', '/clip/video', { body: bytes, contentType: contentType || 'video/mp4' })).name;
    }

    async function clip(fields) {
      return request('POST', '/clip', { body: JSON.stringify(fields), contentType: 'application/json' });
    }

    // Stores each of urls with load and upload, and points markdown at the
    // stored names. One that cannot be loaded or stored keeps its web
    // address; a lost connection ends the clip. The codes of Tessaline's
    // disk budget ("disk-full", "daily-limit") that kept one out go to
    // refused, once each.
    async function storeMedia(markdown, urls, load, upload, refused) {
      for (const url of urls || []) {
        let name = '';
        try {
          const media = await load(url);
          name = await upload(media.bytes, media.contentType);
        } catch (error) {
          if (error instanceof ClipperError && error.code === 'bad-token')
            throw error;
          if (error instanceof ClipperError && BUDGET_CODES.includes(error.code) && !refused.includes(error.code))
            refused.push(error.code);
          continue;
        }
        markdown = markdown.split('](' + url + ')').join('](' + name + ')');
      }
      return markdown;
    }

    // Stores page's pictures and videos in the library, points its Markdown
    // at the stored names and saves it as a note. loadImage(url) and
    // loadVideo(url) give { bytes, contentType }; without loadVideo the
    // videos keep their web addresses. The answer of "/clip" gets
    // mediaRefused: the budget codes that kept media out (see storeMedia).
    async function clipPage(page, { tags = [], projectUuid = '', loadImage, loadVideo } = {}) {
      const refused = [];
      let markdown = await storeMedia(page.markdown || '', page.images, loadImage, uploadImage, refused);
      if (loadVideo)
        markdown = await storeMedia(markdown, page.videos, loadVideo, uploadVideo, refused);
      const fields = { title: page.title, markdown, excerpt: page.excerpt, url: page.url, site: page.site, tags };
      if (projectUuid)
        fields.project_uuid = projectUuid;
      return { ...(await clip(fields)), mediaRefused: refused };
    }

    return { connect, projects, uploadImage, uploadVideo, clip, clipPage };
  }

  // Loads a picture from the web with the extension's own access.
  async function fetchImage(url, fetchImpl = root.fetch.bind(root)) {
    const response = await fetchImpl(url);
    if (!response.ok)
      throw new Error('image ' + response.status);
    return { bytes: new Uint8Array(await response.arrayBuffer()), contentType: response.headers.get('content-type') || '' };
  }

  // Loads a video from the web; one larger than Tessaline keeps is not
  // loaded at all.
  async function fetchVideo(url, fetchImpl = root.fetch.bind(root)) {
    const response = await fetchImpl(url);
    if (!response.ok)
      throw new Error('video ' + response.status);
    if (Number(response.headers.get('content-length') || 0) > VIDEO_CAP_BYTES)
      throw new Error('video too large');
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > VIDEO_CAP_BYTES)
      throw new Error('video too large');
    return { bytes, contentType: response.headers.get('content-type') || '' };
  }

  const api = { DEFAULT_BASE, VIDEO_CAP_BYTES, ClipperError, createClipper, fetchImage, fetchVideo };
  root.TessalineClipper = api;
  if (typeof module !== 'undefined' && module.exports)
    module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
