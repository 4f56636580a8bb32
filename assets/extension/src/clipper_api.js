// The Tessaline clipper endpoints on this computer. The token comes from
// "/clip/auth" once the user allows the extension in Tessaline (or is pasted
// by hand) and goes with every other request in "x-clip-token".
(function (root) {
  'use strict';

  const DEFAULT_BASE = 'http://127.0.0.1:47821';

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

    async function clip(fields) {
      return request('POST', '/clip', { body: JSON.stringify(fields), contentType: 'application/json' });
    }

    // Stores page's pictures in the library, points its Markdown at the
    // stored names and saves it as a note. loadImage(url) gives
    // { bytes, contentType }; a picture that cannot be loaded or stored
    // keeps its web address.
    async function clipPage(page, { tags = [], projectUuid = '', loadImage } = {}) {
      let markdown = page.markdown || '';
      for (const url of page.images || []) {
        let name = '';
        try {
          const image = await loadImage(url);
          name = await uploadImage(image.bytes, image.contentType);
        } catch (error) {
          if (error instanceof ClipperError && error.code === 'bad-token')
            throw error;
          continue;
        }
        markdown = markdown.split('](' + url + ')').join('](' + name + ')');
      }
      const fields = { title: page.title, markdown, excerpt: page.excerpt, url: page.url, site: page.site, tags };
      if (projectUuid)
        fields.project_uuid = projectUuid;
      return clip(fields);
    }

    return { connect, projects, uploadImage, clip, clipPage };
  }

  // Loads a picture from the web with the extension's own access.
  async function fetchImage(url, fetchImpl = root.fetch.bind(root)) {
    const response = await fetchImpl(url);
    if (!response.ok)
      throw new Error('image ' + response.status);
    return { bytes: new Uint8Array(await response.arrayBuffer()), contentType: response.headers.get('content-type') || '' };
  }

  const api = { DEFAULT_BASE, ClipperError, createClipper, fetchImage };
  root.TessalineClipper = api;
  if (typeof module !== 'undefined' && module.exports)
    module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
