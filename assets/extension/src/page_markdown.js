// Turns a page (or the reader's selection) into the fields of a clip: title,
// address, site name, a short excerpt and the content as Markdown, with the
// addresses of the pictures and videos it shows. A selection inside a
// comment of the page is clipped as that comment: quoted and signed with its
// author. It reads only what every DOM offers (nodeType, nodeName,
// childNodes, parentNode, nodeValue, getAttribute), so it runs in the page
// it is injected into and under Node on a small test tree alike.
(function (root) {
  'use strict';

  const ELEMENT = 1;
  const TEXT = 3;
  const FRAGMENT = 11;
  // Parts of a page that are chrome, not content.
  const SKIPPED = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'IFRAME', 'NAV', 'FOOTER', 'ASIDE', 'FORM', 'BUTTON',
    'SVG', 'CANVAS', 'TEMPLATE', 'HEADER', 'SELECT', 'INPUT', 'TEXTAREA', 'HEAD', 'TITLE', 'META', 'LINK']);
  const BLOCKS = new Set(['P', 'DIV', 'SECTION', 'ARTICLE', 'MAIN', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL',
    'LI', 'PRE', 'BLOCKQUOTE', 'TABLE', 'HR', 'FIGURE', 'FIGCAPTION', 'DL', 'DT', 'DD', 'BODY', 'HTML', 'VIDEO']);
  const EXCERPT_LENGTH = 200;
  const AUTHOR_LENGTH = 80;
  // One comment of a page, as sites mark it: a class or id "comment",
  // "reply" or "comment-123", a comment element of its own
  // ("shreddit-comment", "ytd-comment-renderer"), role "comment" or the
  // schema.org Comment type. Its parts ("comment-body") and the list of all
  // comments ("comments") are not one comment.
  const COMMENT_TOKEN = /^(comment|reply)(-?\d+)?$/i;
  const COMMENT_TAG = /(^|-)COMMENT(-RENDERER)?$/;
  // Where a comment names its author.
  const AUTHOR_TOKEN = /^(author|username|user|commenter|comment-author|hnuser|fn)$/i;

  function tag(node) {
    return node.nodeType === ELEMENT ? String(node.nodeName).toUpperCase() : '';
  }

  function children(node) {
    return Array.from(node.childNodes || []);
  }

  function attr(node, name) {
    const value = node.getAttribute ? node.getAttribute(name) : null;
    return value == null ? '' : String(value).trim();
  }

  function absolute(href, base) {
    try {
      return new URL(href, base).href;
    } catch (error) {
      return href;
    }
  }

  function squash(text) {
    return text.replace(/[\s\u00a0]+/g, ' ');
  }

  function plainText(node) {
    if (node.nodeType === TEXT)
      return node.nodeValue || '';
    if (SKIPPED.has(tag(node)))
      return '';
    return children(node).map(plainText).join('');
  }

  // The words of node, blocks kept apart by a space (for the excerpt).
  function words(node) {
    if (node.nodeType === TEXT)
      return node.nodeValue || '';
    if (SKIPPED.has(tag(node)))
      return '';
    const inner = children(node).map(words).join('');
    return BLOCKS.has(tag(node)) ? ' ' + inner + ' ' : inner;
  }

  function findFirst(node, test) {
    if (test(node))
      return node;
    for (const child of children(node)) {
      const found = findFirst(child, test);
      if (found)
        return found;
    }
    return null;
  }

  // The address a video element plays: its own src or its first source's.
  // A stream the page assembles itself (blob:, data:) cannot be fetched.
  function videoSource(node) {
    let src = attr(node, 'src');
    if (!src) {
      const source = children(node).find((child) => tag(child) === 'SOURCE' && attr(child, 'src'));
      src = source ? attr(source, 'src') : '';
    }
    return src && !src.startsWith('blob:') && !src.startsWith('data:') ? src : '';
  }

  // A video as an image line; its address is recorded in state.videos.
  function videoMarkdown(node, state) {
    const src = videoSource(node);
    if (!src)
      return '';
    const url = absolute(src, state.base);
    if (!state.videos.includes(url))
      state.videos.push(url);
    return '![' + squash(attr(node, 'title') || attr(node, 'aria-label')) + '](' + url + ')';
  }

  // The Markdown of inline content; pictures are recorded in state.images.
  function inline(node, state) {
    if (node.nodeType === TEXT)
      return squash(node.nodeValue || '');
    const name = tag(node);
    if (!name && node.nodeType !== FRAGMENT)
      return '';
    if (SKIPPED.has(name))
      return '';
    const inner = () => children(node).map((child) => inline(child, state)).join('');
    switch (name) {
    case 'BR':
      return '  \n';
    case 'VIDEO':
      return videoMarkdown(node, state);
    case 'IMG': {
      const src = attr(node, 'src') || attr(node, 'data-src');
      if (!src || src.startsWith('data:'))
        return '';
      const url = absolute(src, state.base);
      if (!state.images.includes(url))
        state.images.push(url);
      return '![' + squash(attr(node, 'alt')) + '](' + url + ')';
    }
    case 'A': {
      const text = inner().trim();
      const href = attr(node, 'href');
      if (!href || href.startsWith('javascript:') || !text)
        return text;
      return '[' + text + '](' + absolute(href, state.base) + ')';
    }
    case 'STRONG':
    case 'B': {
      const text = inner().trim();
      return text ? '**' + text + '**' : '';
    }
    case 'EM':
    case 'I': {
      const text = inner().trim();
      return text ? '*' + text + '*' : '';
    }
    case 'DEL':
    case 'S': {
      const text = inner().trim();
      return text ? '~~' + text + '~~' : '';
    }
    case 'CODE':
      return '`' + plainText(node) + '`';
    default:
      return inner();
    }
  }

  function tableMarkdown(table, state) {
    const rows = [];
    const collect = (node) => {
      for (const child of children(node)) {
        const name = tag(child);
        if (name === 'TR')
          rows.push(children(child).filter((cell) => tag(cell) === 'TD' || tag(cell) === 'TH')
            .map((cell) => inline(cell, state).trim().replace(/\|/g, '\\|').replace(/\s*\n\s*/g, ' ')));
        else if (name === 'THEAD' || name === 'TBODY' || name === 'TFOOT')
          collect(child);
      }
    };
    collect(table);
    if (rows.length === 0)
      return '';
    const width = Math.max(...rows.map((row) => row.length));
    const line = (cells) => '| ' + Array.from({ length: width }, (_, i) => cells[i] || '').join(' | ') + ' |';
    const out = [line(rows[0]), '| ' + Array(width).fill('---').join(' | ') + ' |'];
    for (const row of rows.slice(1))
      out.push(line(row));
    return out.join('\n');
  }

  function listMarkdown(list, state, depth) {
    const ordered = tag(list) === 'OL';
    const lines = [];
    let number = 1;
    for (const item of children(list)) {
      if (tag(item) !== 'LI')
        continue;
      const marker = ordered ? number++ + '. ' : '- ';
      const indent = '  '.repeat(depth);
      let text = '';
      const nested = [];
      for (const child of children(item)) {
        const name = tag(child);
        if (name === 'UL' || name === 'OL')
          nested.push(listMarkdown(child, state, depth + 1));
        else if (BLOCKS.has(name))
          text += ' ' + blocksOf(child, state).join(' ');
        else
          text += inline(child, state);
      }
      lines.push(indent + marker + text.trim());
      lines.push(...nested.filter(Boolean));
    }
    return lines.join('\n');
  }

  // The Markdown blocks of node's content, in order.
  function blocksOf(node, state) {
    const out = [];
    let run = '';
    const flush = () => {
      const text = run.replace(/[ \t]+\n/g, (m) => (m.endsWith('  \n') ? m : '\n')).trim();
      if (text)
        out.push(text);
      run = '';
    };
    for (const child of children(node)) {
      const name = tag(child);
      if (child.nodeType === TEXT || (name && !BLOCKS.has(name))) {
        run += inline(child, state);
        continue;
      }
      if (child.nodeType === FRAGMENT) {
        flush();
        out.push(...blocksOf(child, state));
        continue;
      }
      if (!name || SKIPPED.has(name))
        continue;
      flush();
      if (/^H[1-6]$/.test(name)) {
        const text = inline(child, state).trim();
        if (text)
          out.push('#'.repeat(Number(name[1])) + ' ' + text);
      } else if (name === 'P' || name === 'DT' || name === 'DD' || name === 'FIGCAPTION') {
        const text = inline(child, state).trim();
        if (text)
          out.push(text);
      } else if (name === 'UL' || name === 'OL') {
        const text = listMarkdown(child, state, 0);
        if (text)
          out.push(text);
      } else if (name === 'PRE') {
        out.push('```\n' + plainText(child).replace(/\n+$/, '') + '\n```');
      } else if (name === 'BLOCKQUOTE') {
        const inner = blocksOf(child, state).join('\n\n');
        if (inner)
          out.push(inner.split('\n').map((line) => '> ' + line).join('\n'));
      } else if (name === 'TABLE') {
        const text = tableMarkdown(child, state);
        if (text)
          out.push(text);
      } else if (name === 'HR') {
        out.push('---');
      } else if (name === 'VIDEO') {
        const text = videoMarkdown(child, state);
        if (text)
          out.push(text);
      } else {
        out.push(...blocksOf(child, state));
      }
    }
    flush();
    return out;
  }

  // The Markdown of node (an element or a fragment) with pictures and videos
  // resolved against base; { markdown, images, videos }.
  function toMarkdown(node, base) {
    const state = { base, images: [], videos: [] };
    const markdown = blocksOf(node, state).join('\n\n');
    return { markdown, images: state.images, videos: state.videos };
  }

  function tokens(node) {
    return (attr(node, 'class') + ' ' + attr(node, 'id')).split(/\s+/).filter(Boolean);
  }

  function isComment(node) {
    if (node.nodeType !== ELEMENT)
      return false;
    return COMMENT_TAG.test(tag(node)) || attr(node, 'role').toLowerCase() === 'comment' ||
      /schema\.org\/Comment$/i.test(attr(node, 'itemtype')) || tokens(node).some((token) => COMMENT_TOKEN.test(token));
  }

  // The comment that node lies in, or null.
  function commentOf(node) {
    for (let at = node; at; at = at.parentNode) {
      if (isComment(at))
        return at;
    }
    return null;
  }

  // The name a comment gives its author, or ''.
  function authorOf(comment) {
    const own = attr(comment, 'author');
    if (own)
      return own.slice(0, AUTHOR_LENGTH);
    const byline = findFirst(comment, (node) => node !== comment && node.nodeType === ELEMENT &&
      (attr(node, 'itemprop') === 'author' || attr(node, 'rel') === 'author' ||
       tokens(node).some((token) => AUTHOR_TOKEN.test(token))));
    return byline ? squash(plainText(byline)).trim().slice(0, AUTHOR_LENGTH) : '';
  }

  // The selected part of a comment, quoted and signed with its author.
  function commentMarkdown(markdown, author) {
    const quoted = markdown.split('\n').map((line) => (line ? '> ' + line : '>')).join('\n');
    return author ? quoted + '\n\n— ' + author : quoted;
  }

  function metaContent(doc, key) {
    const meta = findFirst(doc, (node) => tag(node) === 'META' &&
      (attr(node, 'property') === key || attr(node, 'name') === key));
    return meta ? attr(meta, 'content') : '';
  }

  // The clip of a document at address href. selection, when given and not
  // blank, is clipped instead of the page's article; when anchor (the node
  // holding the selection) lies in a comment of the page, the clip is that
  // comment: the selection quoted and signed, with the author in
  // comment.author.
  function extractPage(doc, href, selection, anchor) {
    const titleNode = findFirst(doc, (node) => tag(node) === 'TITLE');
    const title = (metaContent(doc, 'og:title') || (titleNode ? squash(children(titleNode).map((c) => c.nodeValue || '').join('')) : '')).trim();
    let host = '';
    try {
      host = new URL(href).hostname;
    } catch (error) {
      host = '';
    }
    const site = metaContent(doc, 'og:site_name') || host;
    const selected = selection && plainText(selection).trim() ? selection : null;
    const body = findFirst(doc, (node) => tag(node) === 'BODY') || doc;
    const main = selected || findFirst(body, (node) => tag(node) === 'ARTICLE') ||
      findFirst(body, (node) => tag(node) === 'MAIN') || body;
    const { markdown, images, videos } = toMarkdown(main, href);
    const comment = selected && anchor ? commentOf(anchor) : null;
    if (comment) {
      const author = authorOf(comment);
      const excerpt = squash(words(main)).trim().slice(0, EXCERPT_LENGTH);
      return { title, url: href, site, excerpt, markdown: commentMarkdown(markdown, author), images, videos,
        comment: { author } };
    }
    const description = metaContent(doc, 'description') || metaContent(doc, 'og:description');
    const excerpt = (description || squash(words(main)).trim()).slice(0, EXCERPT_LENGTH);
    return { title, url: href, site, excerpt, markdown, images, videos };
  }

  const api = { toMarkdown, extractPage, commentOf };
  root.TessalinePage = api;
  if (typeof module !== 'undefined' && module.exports)
    module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
