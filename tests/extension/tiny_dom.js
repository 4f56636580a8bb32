// A very small DOM for well-formed test pages: elements, text and fragments
// with the few properties the page converter reads, each node knowing its
// parent.
'use strict';

const VOID = new Set(['img', 'br', 'hr', 'meta', 'link', 'input', 'source']);

function decode(text) {
  return text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'")
    .replace(/&nbsp;/g, '\u00a0').replace(/&amp;/g, '&');
}

function element(name, attributes) {
  return {
    nodeType: 1,
    nodeName: name.toUpperCase(),
    childNodes: [],
    getAttribute: (key) => (key in attributes ? attributes[key] : null),
  };
}

// The document of html: a fragment node holding the top-level elements.
function parseHtml(html) {
  const root = { nodeType: 11, nodeName: '#document-fragment', childNodes: [], parentNode: null };
  const stack = [root];
  const tagPattern = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)([^>]*?)(\/?)>|<!--[\s\S]*?-->|<!doctype[^>]*>/gi;
  let last = 0;
  let match;
  const adopt = (node) => {
    const parent = stack[stack.length - 1];
    node.parentNode = parent;
    parent.childNodes.push(node);
  };
  const addText = (text) => {
    if (text)
      adopt({ nodeType: 3, nodeName: '#text', nodeValue: decode(text) });
  };
  while ((match = tagPattern.exec(html)) !== null) {
    addText(html.slice(last, match.index));
    last = tagPattern.lastIndex;
    if (!match[2])
      continue;
    const name = match[2].toLowerCase();
    if (match[1]) {
      while (stack.length > 1 && stack.pop().nodeName !== name.toUpperCase());
      continue;
    }
    const attributes = {};
    for (const [, key, value] of match[3].matchAll(/([a-zA-Z:-]+)="([^"]*)"/g))
      attributes[key.toLowerCase()] = decode(value);
    const node = element(name, attributes);
    adopt(node);
    if (!VOID.has(name) && !match[4])
      stack.push(node);
  }
  addText(html.slice(last));
  return root;
}

module.exports = { parseHtml };
