/*
 * Supplies the floating panels and the script that make the paper page interactive, in Chinese or
 * English. The script draws the stored annotations into the text, turns selections into highlights
 * and reports user actions to the application as messages of a type and a payload. The application
 * answers through functions the script puts on window, such as those for translations, new
 * annotations and read-aloud. Both directions share one annotation list, whose entries are tied to
 * page elements by uuid. The panels must stand before the script, which looks them up as soon as
 * it runs.
 */
#include "app/reader/paper_page_script.h"

#include "app/common/tr.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The ids and data-c values are a contract with kScript. It fetches the elements by id, and a
// renamed one comes back as null, so that its first use throws and stops the code after it. The
// data-c names are also the keys of DOT_COLORS, which repeats the swatch colours for the recent
// list, so a colour changes in both places. "clear" is no colour to store: commitColor sends it to
// deleteActive, which removes the active highlight or, for a fresh selection, just closes the
// popover.
const char *const kOverlays = R"HTML(
<div id="tq-popover">
  <div class="tq-top">
    <div id="tq-palette">
      <button class="tq-dot" data-c="clear" title="还原普通文字" style="background:#d4d4d8"></button>
      <button class="tq-dot" data-c="rose" title="玫瑰粉" style="background:#f43f5e"></button>
      <button class="tq-dot" data-c="amber" title="琥珀金" style="background:#f59e0b"></button>
      <button class="tq-dot" data-c="coral" title="珊瑚橙" style="background:#f97316"></button>
      <button class="tq-dot" data-c="emerald" title="翡翠青" style="background:#10b981"></button>
      <button class="tq-dot" data-c="teal" title="薄荷青" style="background:#14b8a6"></button>
      <button class="tq-dot" data-c="sky" title="天际蓝" style="background:#0ea5e9"></button>
      <button class="tq-dot" data-c="violet" title="薰衣草紫" style="background:#8b5cf6"></button>
    </div>
    <div id="tq-recent"></div>
  </div>
  <div class="tq-actions">
    <button class="tq-act" id="tq-btn-translate">翻译</button>
    <button class="tq-act" id="tq-btn-comment">批注</button>
    <button class="tq-act" id="tq-btn-excerpt">摘录</button>
    <button class="tq-act" id="tq-btn-copy" style="display:none">复制</button>
    <button class="tq-act danger" id="tq-btn-delete" style="display:none">删除</button>
  </div>
  <div id="tq-tr-box">
    <div id="tq-tr-main"></div>
    <div id="tq-tr-note"></div>
    <div class="tq-actions" id="tq-tr-actions">
      <button class="tq-act" id="tq-tr-speak">朗读</button>
      <button class="tq-act" id="tq-tr-save">存为批注</button>
    </div>
  </div>
  <div id="tq-comment-box">
    <textarea id="tq-comment-input" placeholder="写下你的想法或批注…（⌘+Enter 保存）"></textarea>
    <div class="tq-actions"><button class="tq-act" id="tq-btn-save-comment">保存批注</button></div>
  </div>
</div>
<div id="tq-lang-card">
  <div id="tq-lang-badge">生词</div>
  <div id="tq-lang-quote"></div>
  <div id="tq-lang-body"></div>
  <div class="tq-actions">
    <button id="tq-lang-speak">朗读</button>
    <button id="tq-lang-excerpt">摘录</button>
    <button class="danger" id="tq-lang-del">移除</button>
  </div>
</div>
<div id="tq-para-bar">
  <button id="tq-btn-lang" title="识别本段生词、搭配与常见句式">✦ 语言标注</button>
  <button id="tq-btn-points" title="提炼本段核心要点并高亮">✦ 标要点</button>
  <span id="tq-para-status" style="display:none"></span>
</div>
)HTML";

// The popover works in one of two states. activeId names a stored highlight; pendingAnchor, with
// previewMarks or pendingRange, describes a selection not yet saved. hidePopover clears both
// states and unwraps the preview, so actions read what they need before calling it.
// createHighlight empties previewMarks as soon as it has taken the wrappers over; otherwise the
// following hidePopover would unwrap the highlight just made. The wave animation starts after
// hidePopover for a related reason: closing also strips preview classes from the active marks.
const char *const kScript = R"JS(<script>
(function () {
  'use strict';
  var ROOT = document.querySelector('.page-content') || document.querySelector('article.page');
  var OVERLAYS = '.katex, #tq-popover, #tq-lang-card, #tq-para-bar, .toolbar';
  // Colour names come from the store and from peers: the tables have no
  // prototype, so a name such as "constructor" finds nothing in them.
  var GLOSS = Object.assign(Object.create(null), { vocab: true, phrase: true });
  var DOT_COLORS = Object.assign(Object.create(null), { clear: '#d4d4d8', rose: '#f43f5e', amber: '#f59e0b',
                     coral: '#f97316', emerald: '#10b981', teal: '#14b8a6', sky: '#0ea5e9', violet: '#8b5cf6' });
  var isTouch = ('ontouchstart' in window) || (navigator.maxTouchPoints > 0);
  var annotations = Array.isArray(window.__INITIAL_ANNOTATIONS__) ? window.__INITIAL_ANNOTATIONS__.slice() : [];
  function $(id) { return document.getElementById(id); }
  var pop = $('tq-popover'), langCard = $('tq-lang-card'), paraBar = $('tq-para-bar');
  var commentBox = $('tq-comment-box'), commentInput = $('tq-comment-input'), trBox = $('tq-tr-box');
  var btnComment = $('tq-btn-comment'), btnDelete = $('tq-btn-delete'), btnCopy = $('tq-btn-copy');
  var btnLang = $('tq-btn-lang'), btnPoints = $('tq-btn-points'), paraStatus = $('tq-para-status');
  var activeId = null, activeGlossId = null, pendingAnchor = null, pendingRange = null, previewMarks = [];
  var focusBlock = null, draftColor = 'sky', spotlightOn = false, spotBlock = null, hoverPara = null;
  var paraHideTimer = null, lastTrQuote = '', lastTrText = '';
  if (isTouch) btnCopy.style.display = '';

  function postNative(type, payload) {
    var message = { type: type, payload: payload };
    try {
      if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.paperReader)
        window.webkit.messageHandlers.paperReader.postMessage(message);
      else if (window.PaperReaderAndroid && window.PaperReaderAndroid.postMessage)
        window.PaperReaderAndroid.postMessage(JSON.stringify(message));
    } catch (e) {}
  }
  function genId() { return 'hl_' + Date.now() + '_' + Math.random().toString(36).slice(2, 8); }
  function str(v) { return v === undefined || v === null ? '' : String(v); }
  function elementOf(node) { return node && (node.nodeType === 1 ? node : node.parentElement); }
  function excluded(node, extra) {
    var el = elementOf(node);
    return !!(el && el.closest(extra ? OVERLAYS + ', ' + extra : OVERLAYS));
  }
  function findAnn(id) {
    for (var i = 0; i < annotations.length; i++) if (annotations[i] && annotations[i].uuid === id) return annotations[i];
    return null;
  }
  function dropAnn(id) { annotations = annotations.filter(function (a) { return !a || a.uuid !== id; }); }
  function elementsOf(id) {
    return Array.prototype.slice.call(ROOT.querySelectorAll('[data-hl-id]')).filter(function (el) {
      return el.getAttribute('data-hl-id') === id;
    });
  }
  function marksOf(id) { return elementsOf(id).filter(function (el) { return el.matches('mark.tq-hl'); }); }
  function blockOf(node) {
    var el = elementOf(node);
    while (el && el.parentElement !== ROOT) el = el.parentElement;
    return el;
  }
  function textNodesIn(root, extra) {
    var out = [];
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) if (!excluded(n, extra)) out.push(n);
    return out;
  }
  function firstLine(text) { return str(text).split('\n')[0]; }
  function cleanBlockText(block) {
    if (!block) return '';
    var copy = block.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll('rt'), function (rt) { rt.remove(); });
    return str(copy.textContent).replace(/\s+/g, ' ').trim();
  }

  // Wraps each text piece of range in a new element, in document order.
  function wrapRangeWithMarks(range, tag, setup) {
    var pieces = [];
    if (range.startContainer === range.endContainer && range.startContainer.nodeType === 3) {
      pieces.push([range.startContainer, range.startOffset, range.endOffset]);
    } else {
      var ancestor = range.commonAncestorContainer;
      var nodes = ancestor.nodeType === 3 ? [ancestor] : textNodesIn(ancestor);
      nodes.forEach(function (n) {
        if (!range.intersectsNode(n) || !n.data.trim()) return;
        var start = n === range.startContainer ? range.startOffset : 0;
        var end = n === range.endContainer ? range.endOffset : n.data.length;
        pieces.push([n, start, end]);
      });
    }
    var wrappers = [];
    pieces.forEach(function (piece) {
      var node = piece[0], start = piece[1], end = piece[2];
      if (start >= end) return;
      var middle = start > 0 ? node.splitText(start) : node;
      if (end - start < middle.data.length) middle.splitText(end - start);
      var wrapper = document.createElement(tag || 'mark');
      middle.parentNode.insertBefore(wrapper, middle);
      wrapper.appendChild(middle);
      if (setup) setup(wrapper);
      wrappers.push(wrapper);
    });
    return wrappers;
  }
  function unwrapMarks(wrappers) {
    wrappers.forEach(function (w) {
      var parent = w.parentNode;
      if (!parent) return;
      while (w.firstChild) parent.insertBefore(w.firstChild, w);
      parent.removeChild(w);
      parent.normalize();
    });
  }

  // The page root's text as one string, each character mapped to its node.
  function buildTextIndex(roots, extra) {
    var text = '', entries = [];
    roots.forEach(function (root) {
      textNodesIn(root, extra).forEach(function (n) {
        entries.push({ node: n, start: text.length, end: text.length + n.data.length });
        text += n.data;
      });
    });
    return { text: text, entries: entries };
  }
  function rangeFromIndex(index, start, end) {
    var range = document.createRange(), s = null, e = null;
    index.entries.forEach(function (entry) {
      if (!s && start >= entry.start && start < entry.end) s = entry;
      if (end > entry.start && end <= entry.end) e = entry;
    });
    if (!s || !e) return null;
    range.setStart(s.node, start - s.start);
    range.setEnd(e.node, end - e.start);
    return range;
  }

  function extractAnchorFromRange(range) {
    var quote = str(range.toString()).trim();
    var text = str(ROOT.innerText), at = quote ? text.indexOf(quote) : -1;
    if (at < 0) return { quote: quote, prefix: '', suffix: '' };
    return { quote: quote, prefix: text.slice(Math.max(0, at - 24), at),
             suffix: text.slice(at + quote.length, at + quote.length + 24) };
  }

  function applyAnnotationToDom(a) {
    if (!a || !a.quote) return [];
    var quote = str(a.quote), prefix = str(a.prefix);
    var index = buildTextIndex([ROOT]);
    var at = -1;
    if (prefix) { at = index.text.indexOf(prefix + quote); if (at >= 0) at += prefix.length; }
    if (at < 0) at = index.text.indexOf(quote);
    if (at < 0) return [];
    var range = rangeFromIndex(index, at, at + quote.length);
    if (!range) return [];
    var id = str(a.uuid);
    if (a.color === 'vocab') {
      var ruby = document.createElement('ruby');
      ruby.className = 'tq-vocab';
      ruby.setAttribute('data-hl-id', id);
      try { range.surroundContents(ruby); } catch (e) { return []; }
      var rt = document.createElement('rt');
      rt.textContent = firstLine(a.comment);
      ruby.appendChild(rt);
      return [ruby];
    }
    if (a.color === 'phrase')
      return wrapRangeWithMarks(range, 'span', function (w) { w.className = 'tq-phrase'; w.setAttribute('data-hl-id', id); });
    return wrapRangeWithMarks(range, 'mark', function (w) {
      w.className = 'tq-hl' + (str(a.comment) ? ' has-comment' : '');
      w.setAttribute('data-hl-id', id);
      w.setAttribute('data-color', str(a.color));
    });
  }

  function playWaveAnimation(wrappers) {
    var count = 0;
    wrappers.forEach(function (w) { count += w.textContent.length; });
    var step = count <= 1 ? 0 : Math.min(18, Math.max(5, Math.floor(340 / count)));
    var index = 0;
    wrappers.forEach(function (w) {
      w.classList.remove('tq-preview', 'tq-dissolve');
      void w.offsetWidth;
      w.classList.add('tq-dissolve');
      var text = w.textContent;
      w.textContent = '';
      Array.from(text).forEach(function (ch) {
        if (/[ \t\n]/.test(ch)) { w.appendChild(document.createTextNode(ch)); return; }
        var span = document.createElement('span');
        span.className = 'tq-ch';
        span.style.setProperty('--d', (index * step) + 'ms');
        span.textContent = ch;
        w.appendChild(span);
        index++;
      });
    });
    setTimeout(function () {
      wrappers.forEach(function (w) {
        if (!document.contains(w)) return;
        w.classList.remove('tq-dissolve');
        w.textContent = w.textContent;
      });
    }, index * step + 560);
  }

  function setFocusBlock(block) {
    if (focusBlock) focusBlock.classList.remove('focus-active');
    focusBlock = block || null;
    if (focusBlock) { focusBlock.classList.add('focus-active'); ROOT.classList.add('focusing'); }
    else ROOT.classList.remove('focusing');
  }
  function removePreview() {
    if (previewMarks.length) unwrapMarks(previewMarks);
    previewMarks = [];
  }
  function hidePopover() {
    removePreview();
    setFocusBlock(null);
    pop.classList.remove('show');
    commentBox.classList.remove('open');
    trBox.classList.remove('open');
    langCard.classList.remove('show');
    if (activeId) marksOf(activeId).forEach(function (m) { m.classList.remove('tq-preview'); });
    activeId = null; activeGlossId = null; pendingAnchor = null; pendingRange = null;
    if (isTouch) { var sel = window.getSelection(); if (sel) sel.removeAllRanges(); }
  }
  function positionPopover(rect) {
    if (window.innerWidth <= 640) {
      pop.style.left = '12px'; pop.style.right = '12px'; pop.style.top = 'auto'; pop.style.bottom = '16px';
      return;
    }
    pop.style.right = 'auto'; pop.style.bottom = 'auto';
    var w = pop.offsetWidth || 270, h = pop.offsetHeight || 110;
    var left = Math.min(Math.max(12, rect.left + rect.width / 2 - w / 2), window.innerWidth - w - 12);
    var top = rect.top - h - 12;
    if (top < 12) top = rect.bottom + 12;
    pop.style.left = Math.max(12, left) + 'px';
    pop.style.top = top + 'px';
  }
  function showPopoverAt(rect) { pop.classList.add('show'); positionPopover(rect); }
  function markDot(color) {
    Array.prototype.forEach.call(pop.querySelectorAll('.tq-dot'), function (dot) {
      dot.classList.toggle('active', !!color && dot.getAttribute('data-c') === color);
    });
  }
  function cut(text) { text = str(text); return text.length > 22 ? text.slice(0, 22) + '…' : text; }
  function renderRecentList() {
    var list = $('tq-recent');
    list.textContent = '';
    var highlights = annotations.filter(function (a) { return a && !GLOSS[a.color]; });
    var draft = pendingAnchor && !activeId;
    if (!highlights.length && !draft) { list.style.display = 'none'; return; }
    list.style.display = '';
    function row(color, quote, isDraft, id) {
      var item = document.createElement('div');
      item.className = 'tq-recent-item' + (isDraft ? ' is-draft' : '');
      var bar = document.createElement('span');
      bar.className = 'tq-recent-bar';
      if (isDraft) bar.id = 'tq-draft-bar';
      bar.style.background = DOT_COLORS[color] || DOT_COLORS.amber;
      var label = document.createElement('span');
      label.textContent = cut(quote);
      item.appendChild(bar); item.appendChild(label);
      if (id) item.addEventListener('mousedown', function (e) {
        e.preventDefault(); hidePopover(); window.__focusHighlight(id);
      });
      list.appendChild(item);
    }
    if (draft) row(draftColor, pendingAnchor.quote, true);
    highlights.slice(-4).reverse().forEach(function (a) { row(a.color, a.quote, false, a.uuid); });
  }
  function resetPopoverButtons(hasActive, comment) {
    btnDelete.style.display = hasActive ? '' : 'none';
    btnComment.textContent = comment ? '编辑批注' : '写批注';
    commentBox.classList.remove('open');
    trBox.classList.remove('open');
  }

  function openForHighlight(mark) {
    var id = mark.getAttribute('data-hl-id'), a = findAnn(id);
    if (!a) return;
    removePreview();
    activeId = id; pendingAnchor = null;
    setFocusBlock(blockOf(mark));
    resetPopoverButtons(true, a.comment);
    markDot(a.color);
    renderRecentList();
    if (str(a.comment)) { commentInput.value = a.comment; commentBox.classList.add('open'); }
    showPopoverAt(mark.getBoundingClientRect());
  }
  function takeSelection(range) {
    removePreview();
    activeId = null;
    var anchor = extractAnchorFromRange(range);
    if (!anchor.quote) return false;
    pendingAnchor = anchor;
    setFocusBlock(blockOf(range.startContainer));
    return true;
  }
  function openForSelection(range) {
    var rect = range.getBoundingClientRect();
    if (!takeSelection(range)) return;
    previewMarks = wrapRangeWithMarks(range, 'mark', function (w) {
      w.className = 'tq-hl tq-preview'; w.setAttribute('data-color', draftColor);
    });
    window.getSelection().removeAllRanges();
    if (!previewMarks.length) { hidePopover(); return; }
    resetPopoverButtons(false, '');
    markDot(null);
    renderRecentList();
    showPopoverAt(rect);
  }
  function ensurePreviewMarks() {
    if (previewMarks.length || !pendingRange) return;
    previewMarks = wrapRangeWithMarks(pendingRange, 'mark', function (w) {
      w.className = 'tq-hl tq-preview'; w.setAttribute('data-color', draftColor);
    });
    pendingRange = null;
    var sel = window.getSelection();
    if (sel) sel.removeAllRanges();
  }
  function showLangCard(gloss) {
    var id = gloss.getAttribute('data-hl-id'), a = findAnn(id);
    activeGlossId = id;
    if (!a) return;
    var comment = str(a.comment);
    $('tq-lang-badge').textContent = (a.color === 'vocab' ? '生词' : (comment.indexOf('[句式]') === 0 ? '句式' : '搭配'));
    $('tq-lang-quote').textContent = str(a.quote);
    $('tq-lang-body').textContent = comment.replace(/^\[(?:搭配|句式)\]\s*/, '');
    langCard.classList.add('show');
    var rect = gloss.getBoundingClientRect(), w = langCard.offsetWidth, h = langCard.offsetHeight;
    var left = Math.min(Math.max(12, rect.left + rect.width / 2 - w / 2), window.innerWidth - w - 12);
    var top = rect.top - h - 10;
    if (top < 12) top = rect.bottom + 10;
    langCard.style.left = Math.max(12, left) + 'px';
    langCard.style.top = top + 'px';
  }

  // Turns the pending selection into a highlight with the given colour and comment.
  function createHighlight(color, comment) {
    ensurePreviewMarks();
    if (!pendingAnchor || !previewMarks.length) return null;
    var id = genId(), wrappers = previewMarks;
    previewMarks = [];
    wrappers.forEach(function (w) {
      w.setAttribute('data-hl-id', id); w.setAttribute('data-color', color);
      if (comment) w.classList.add('has-comment');
    });
    var a = { uuid: id, quote: pendingAnchor.quote, prefix: pendingAnchor.prefix, suffix: pendingAnchor.suffix,
              color: color, comment: comment || '' };
    annotations.push(a);
    pendingAnchor = null;
    postNative('upsert', a);
    return { annotation: a, wrappers: wrappers };
  }
  function deleteActive() {
    var id = activeId;
    if (!id) { hidePopover(); return; }
    unwrapMarks(elementsOf(id));
    dropAnn(id);
    activeId = null;
    postNative('delete', { uuid: id });
    hidePopover();
  }
  function commitColor(color) {
    if (color === 'clear') { deleteActive(); return; }
    if (activeId) {
      var a = findAnn(activeId), marks = marksOf(activeId);
      if (!a) return;
      a.color = color;
      marks.forEach(function (m) { m.setAttribute('data-color', color); });
      postNative('upsert', a);
      hidePopover();
      playWaveAnimation(marks);
      return;
    }
    var made = createHighlight(color, '');
    if (!made) return;
    hidePopover();
    playWaveAnimation(made.wrappers);
  }
  function previewColor(color) {
    draftColor = color;
    var bar = $('tq-draft-bar');
    if (bar) bar.style.background = DOT_COLORS[color];
    var marks = activeId ? marksOf(activeId) : previewMarks;
    marks.forEach(function (m) { m.setAttribute('data-color', color); if (activeId) m.classList.add('tq-preview'); });
  }
  function targetText() {
    var a = activeId && findAnn(activeId);
    return a ? str(a.quote) : (pendingAnchor ? pendingAnchor.quote : '');
  }
  function onComment() {
    if (!activeId) {
      var color = previewMarks.length ? previewMarks[0].getAttribute('data-color') : draftColor;
      var made = createHighlight(color || draftColor, '');
      if (!made) return;
      activeId = made.annotation.uuid;
      btnDelete.style.display = '';
      playWaveAnimation(made.wrappers);
    }
    var a = findAnn(activeId);
    commentInput.value = a ? str(a.comment) : '';
    commentBox.classList.add('open');
    setTimeout(function () { commentInput.focus(); }, 20);
  }
  function saveComment() {
    var a = activeId && findAnn(activeId);
    if (!a) return;
    a.comment = commentInput.value.trim();
    marksOf(a.uuid).forEach(function (m) { m.classList.toggle('has-comment', !!a.comment); });
    postNative('upsert', a);
    hidePopover();
  }

  function isSingleWord(text) { return /^[A-Za-z][A-Za-z0-9'-]{0,35}$/.test(text); }
  function shortGlossOf(text) {
    var s = str(text).trim().replace(/^["'「『（(]+/, '').replace(/["'」』）)]+$/, '');
    s = s.split(/[；;。\n]/)[0].trim();
    if (s.length > 10) s = s.split(/[，,、\/]/)[0].trim();
    if (s.length > 10) s = s.slice(0, 10);
    return s;
  }

  function setParaBusy(text) {
    btnLang.style.display = 'none'; btnPoints.style.display = 'none';
    paraStatus.textContent = text; paraStatus.style.display = '';
  }
  function clearParaBusy() {
    btnLang.style.display = ''; btnPoints.style.display = '';
    paraStatus.textContent = ''; paraStatus.style.display = 'none';
  }
  function statusShowing() { return paraStatus.style.display !== 'none'; }
  function hideParaBar() { paraBar.classList.remove('show'); }
  function glossIdsIn(el) {
    var ids = [];
    Array.prototype.forEach.call(el.querySelectorAll('ruby.tq-vocab[data-hl-id], span.tq-phrase[data-hl-id]'), function (g) {
      var id = g.getAttribute('data-hl-id');
      if (ids.indexOf(id) < 0) ids.push(id);
    });
    return ids;
  }
  function syncParaLangButton() {
    var clear = !!hoverPara && glossIdsIn(hoverPara).length > 0;
    btnLang.dataset.mode = clear ? 'clear' : 'annotate';
    btnLang.textContent = clear ? '清除语言标注' : '✦ 语言标注';
  }
  function showParaBarFor(el) {
    if (pop.classList.contains('show')) return;
    hoverPara = el;
    var rect = el.getBoundingClientRect();
    if (rect.width < 120 || rect.height < 24) return;
    syncParaLangButton();
    paraBar.classList.add('show');
    var w = paraBar.offsetWidth || 136;
    var left = Math.min(rect.right - w, window.innerWidth - w - 10);
    paraBar.style.left = Math.max(10, left) + 'px';
    paraBar.style.top = Math.max(52, rect.top - 26) + 'px';
  }
  function paragraphAt(target) {
    var el = elementOf(target);
    var p = el && el.closest('p, section.abstract');
    if (!p || !ROOT.contains(p) || excluded(p)) return null;
    return cleanBlockText(p).length >= 40 ? p : null;
  }

  // ----- read-aloud -----
  var ttsSentences = [], ttsWords = [], ttsLast = -1, ttsCursor = 0, ttsHoldUntil = 0;
  function normalizeTtsText(text) {
    return str(text).replace(/^\s*(?:[•☑☐]\s+|\d+[.)]\s+)/, '').replace(/\s+/g, ' ').trim();
  }
  function buildTtsIndex(roots) {
    var chars = '', nodes = [], offsets = [];
    roots.forEach(function (root) {
      textNodesIn(root, 'rt').forEach(function (n) {
        for (var i = 0; i < n.data.length; i++) {
          var ch = n.data[i];
          if (/\s/.test(ch)) {
            if (!chars.length || chars[chars.length - 1] === ' ') continue;
            ch = ' ';
          }
          chars += ch; nodes.push(n); offsets.push(i);
        }
      });
    });
    return { text: chars, nodes: nodes, offsets: offsets };
  }
  function findIn(text, needle, from) {
    var at = text.indexOf(needle, from);
    if (at < 0 && from > 0) at = text.indexOf(needle);
    if (at < 0) at = text.toLowerCase().indexOf(needle.toLowerCase(), from);
    if (at < 0 && from > 0) at = text.toLowerCase().indexOf(needle.toLowerCase());
    return at;
  }
  function wrapIndexSlice(index, start, end, cls) {
    if (!(start >= 0 && start < end && end <= index.text.length)) return [];
    try {
      var range = document.createRange();
      range.setStart(index.nodes[start], index.offsets[start]);
      range.setEnd(index.nodes[end - 1], index.offsets[end - 1] + 1);
      return wrapRangeWithMarks(range, 'span', function (w) { w.className = cls; });
    } catch (e) { return []; }
  }
  function clearTtsWords() { unwrapMarks(ttsWords); ttsWords = []; }
  function clearTtsAll() {
    clearTtsWords();
    unwrapMarks(ttsSentences);
    ttsSentences = []; ttsLast = -1; ttsCursor = 0;
  }
  function highlightWordInSentence(sentence, wordStart, wordEnd) {
    clearTtsWords();
    var index = buildTtsIndex(ttsSentences);
    var p = normalizeTtsText(sentence.slice(0, wordStart)).length;
    var needle = normalizeTtsText(sentence.slice(wordStart, wordEnd));
    if (!needle) return;
    var from = p > 0 ? Math.max(0, p - 2) : 0;
    var at = index.text.indexOf(needle, from);
    if (at < 0) at = index.text.toLowerCase().indexOf(needle.toLowerCase(), from);
    if (at < 0) at = index.text.toLowerCase().indexOf(needle.toLowerCase());
    if (at >= 0) ttsWords = wrapIndexSlice(index, at, at + needle.length, 'tq-tts-word');
  }
  function scrollSentenceIntoView() {
    if (!ttsSentences.length || Date.now() < ttsHoldUntil) return;
    var rect = ttsSentences[0].getBoundingClientRect(), h = window.innerHeight || 600;
    if (rect.top < h * 0.16 || rect.bottom > h * 0.78)
      ttsSentences[0].scrollIntoView({ behavior: 'smooth', block: 'center' });
  }
  window.__setSpeechHighlight = function (payload) {
    if (!payload || !str(payload.sentenceText)) { clearTtsAll(); return; }
    var index = typeof payload.sentenceIndex === 'number' ? payload.sentenceIndex : -1;
    var wordStart = typeof payload.wordStart === 'number' ? payload.wordStart : 0;
    var wordEnd = typeof payload.wordEnd === 'number' ? payload.wordEnd : 0;
    var sentence = str(payload.sentenceText);
    if (index !== ttsLast || !ttsSentences.length) {
      clearTtsWords();
      unwrapMarks(ttsSentences);
      ttsSentences = [];
      if (index === 0) ttsCursor = 0;
      ttsLast = index;
      var needle = normalizeTtsText(sentence);
      if (needle) {
        var pageIndex = buildTtsIndex([ROOT]);
        var at = findIn(pageIndex.text, needle, ttsCursor);
        if (at >= 0) {
          ttsCursor = at + needle.length;
          var cls = 'tq-tts-sent' + (payload.showSentenceTint === false ? ' no-tint' : '');
          ttsSentences = wrapIndexSlice(pageIndex, at, at + needle.length, cls);
          scrollSentenceIntoView();
        }
      }
    }
    if (ttsSentences.length && wordEnd > wordStart) highlightWordInSentence(sentence, wordStart, wordEnd);
    else clearTtsWords();
  };
  window.__clearSpeechHighlight = clearTtsAll;
  window.addEventListener('wheel', function () { ttsHoldUntil = Date.now() + 4000; }, { passive: true });
  window.addEventListener('touchmove', function () { ttsHoldUntil = Date.now() + 4000; }, { passive: true });

  // ----- calls from the application -----
  window.__applyAnnotations = function (items, animate) {
    clearParaBusy();
    hideParaBar();
    if (!Array.isArray(items)) return;
    items.forEach(function (item) {
      if (!item || typeof item !== 'object' || !item.uuid) return;
      if (findAnn(item.uuid)) return;
      annotations.push(item);
      var wrappers = applyAnnotationToDom(item);
      if (animate && !GLOSS[item.color] && wrappers.length) playWaveAnimation(wrappers);
    });
    hidePopover();
  };
  window.__showTranslation = function (res) {
    res = res || {};
    clearParaBusy();
    if (!pop.classList.contains('show') && res.error !== undefined) {
      setParaBusy(str(res.error));
      if (hoverPara) showParaBarFor(hoverPara); else paraBar.classList.add('show');
      setTimeout(function () { clearParaBusy(); hideParaBar(); }, 2400);
      return;
    }
    trBox.classList.add('open');
    var actions = $('tq-tr-actions'), save = $('tq-tr-save');
    if (res.error !== undefined) {
      $('tq-tr-main').textContent = str(res.error);
      $('tq-tr-note').textContent = '';
      actions.style.display = 'none';
      return;
    }
    var translation = str(res.translation), note = str(res.note);
    $('tq-tr-main').textContent = translation;
    $('tq-tr-note').textContent = note;
    lastTrText = translation + (note ? '（' + note + '）' : '');
    actions.style.display = '';
    save.style.display = '';
    if (!activeId && pendingAnchor && isSingleWord(pendingAnchor.quote.trim())) {
      var gloss = shortGlossOf(translation);
      if (gloss) {
        var anchor = pendingAnchor;
        var known = annotations.some(function (a) {
          return a && a.color === 'vocab' && a.quote === anchor.quote && str(a.prefix) === anchor.prefix;
        });
        if (!known) {
          removePreview();
          var a = { uuid: genId(), quote: anchor.quote, prefix: anchor.prefix, suffix: anchor.suffix, color: 'vocab',
                    comment: gloss + (note ? '\n' + note : '') };
          annotations.push(a);
          applyAnnotationToDom(a);
          postNative('upsert', a);
          pendingAnchor = null;
        }
        save.style.display = 'none';
      }
    }
  };
  window.__focusHighlight = function (id) {
    var els = elementsOf(str(id));
    if (!els.length) return;
    els[0].scrollIntoView({ behavior: 'smooth', block: 'center' });
    marksOf(str(id)).forEach(function (m) { m.classList.remove('tq-pulse'); void m.offsetWidth; m.classList.add('tq-pulse'); });
  };
  window.__removeHighlight = function (id) {
    var els = elementsOf(str(id));
    els.forEach(function (el) {
      if (el.matches('ruby')) Array.prototype.forEach.call(el.querySelectorAll('rt'), function (rt) { rt.remove(); });
    });
    unwrapMarks(els);
    dropAnn(str(id));
  };

  // ----- toolbar -----
  window.toggleSpotlight = function (btn) {
    spotlightOn = !spotlightOn;
    ROOT.classList.toggle('spotlight', spotlightOn);
    if (btn) btn.classList.toggle('active', spotlightOn);
    if (!spotlightOn && spotBlock) { spotBlock.classList.remove('spot-active'); spotBlock = null; }
  };
  window.toggleLangNotes = function (btn) {
    var hidden = document.body.classList.toggle('hide-lang');
    if (btn) btn.classList.toggle('active', !hidden);
  };
  function setSpotBlock(block) {
    if (!spotlightOn || !block || block === spotBlock) return;
    if (spotBlock) spotBlock.classList.remove('spot-active');
    spotBlock = block;
    spotBlock.classList.add('spot-active');
  }

  // ----- events -----
  function inOverlay(target) { var el = elementOf(target); return !!(el && el.closest('#tq-popover, #tq-lang-card, .toolbar')); }
  document.addEventListener('mouseup', function (e) {
    if (isTouch || inOverlay(e.target)) return;
    var target = e.target;
    setTimeout(function () {
      var sel = window.getSelection();
      var selected = sel && sel.rangeCount ? str(sel.toString()) : '';
      var el = elementOf(target);
      var gloss = el && el.closest('ruby.tq-vocab[data-hl-id], span.tq-phrase[data-hl-id]');
      if (gloss && !selected.trim()) { hidePopover(); showLangCard(gloss); return; }
      var mark = el && el.closest('mark.tq-hl[data-hl-id]');
      if (mark && !selected.trim()) { openForHighlight(mark); return; }
      if (!selected.trim()) { hidePopover(); return; }
      var range = sel.getRangeAt(0);
      if (!ROOT.contains(range.commonAncestorContainer)) { hidePopover(); return; }
      openForSelection(range);
    }, 10);
  });
  document.addEventListener('mousedown', function (e) {
    var el = elementOf(e.target);
    if (!el || el.closest('#tq-popover, #tq-lang-card, mark.tq-hl, ruby.tq-vocab, span.tq-phrase')) return;
    if (activeId) marksOf(activeId).forEach(function (m) { m.classList.remove('tq-preview'); });
    if (pop.classList.contains('show') || langCard.classList.contains('show')) hidePopover();
  });
  var selectionTimer = null;
  document.addEventListener('selectionchange', function () {
    if (!isTouch) return;
    clearTimeout(selectionTimer);
    selectionTimer = setTimeout(function () {
      var sel = window.getSelection();
      if (!sel || !sel.rangeCount || !str(sel.toString()).trim()) return;
      var range = sel.getRangeAt(0);
      if (!ROOT.contains(range.commonAncestorContainer) || inOverlay(range.commonAncestorContainer)) return;
      var rect = range.getBoundingClientRect();
      if (!takeSelection(range)) return;
      pendingRange = range.cloneRange();
      resetPopoverButtons(false, '');
      markDot(null);
      renderRecentList();
      showPopoverAt(rect);
    }, 280);
  });
  Array.prototype.forEach.call(pop.querySelectorAll('.tq-dot'), function (dot) {
    var color = dot.getAttribute('data-c');
    dot.addEventListener('mouseenter', function () { if (color !== 'clear') previewColor(color); });
    dot.addEventListener('mousedown', function (e) { e.preventDefault(); commitColor(color); });
  });
  btnComment.addEventListener('click', onComment);
  $('tq-btn-save-comment').addEventListener('click', saveComment);
  commentInput.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && (e.metaKey || e.ctrlKey)) { e.preventDefault(); saveComment(); }
    else if (e.key === 'Escape') { e.preventDefault(); hidePopover(); }
  });
  $('tq-btn-excerpt').addEventListener('click', function () {
    var a = activeId && findAnn(activeId);
    var quote = a ? str(a.quote) : (pendingAnchor ? pendingAnchor.quote : '');
    if (quote) postNative('excerpt', { quote: quote, comment: a ? str(a.comment) : '' });
    hidePopover();
  });
  btnCopy.addEventListener('click', function () {
    var text = targetText();
    if (text) postNative('copy', { text: text });
    hidePopover();
  });
  btnDelete.addEventListener('click', deleteActive);
  $('tq-btn-translate').addEventListener('click', function () {
    var text = targetText();
    if (!text) return;
    lastTrQuote = text;
    $('tq-tr-main').textContent = '正在结合语境翻译…';
    $('tq-tr-note').textContent = '';
    $('tq-tr-actions').style.display = 'none';
    trBox.classList.add('open');
    postNative('translate', { quote: text, context: cleanBlockText(focusBlock) || text });
  });
  $('tq-tr-speak').addEventListener('click', function () { if (lastTrQuote) postNative('speak', { text: lastTrQuote }); });
  $('tq-tr-save').addEventListener('click', function () {
    if (!lastTrText) return;
    if (activeId) {
      var a = findAnn(activeId);
      if (!a) return;
      a.comment = str(a.comment) ? a.comment + '\n' + lastTrText : lastTrText;
      marksOf(a.uuid).forEach(function (m) { m.classList.add('has-comment'); });
      postNative('upsert', a);
      hidePopover();
      return;
    }
    var color = previewMarks.length ? previewMarks[0].getAttribute('data-color') : draftColor;
    var made = createHighlight(color || draftColor, lastTrText);
    if (!made) return;
    hidePopover();
    playWaveAnimation(made.wrappers);
  });
  $('tq-lang-speak').addEventListener('click', function () {
    var a = activeGlossId && findAnn(activeGlossId);
    if (a) postNative('speak', { text: str(a.quote) });
  });
  $('tq-lang-excerpt').addEventListener('click', function () {
    var a = activeGlossId && findAnn(activeGlossId);
    if (a) postNative('excerpt', { quote: str(a.quote), comment: str(a.comment) });
    hidePopover();
  });
  $('tq-lang-del').addEventListener('click', function () {
    var id = activeGlossId;
    if (id) { window.__removeHighlight(id); postNative('delete', { uuid: id }); }
    hidePopover();
  });
  btnLang.addEventListener('click', function () {
    if (!hoverPara) return;
    if (btnLang.dataset.mode === 'clear') {
      glossIdsIn(hoverPara).forEach(function (id) { window.__removeHighlight(id); postNative('delete', { uuid: id }); });
      syncParaLangButton();
      return;
    }
    var text = cleanBlockText(hoverPara);
    if (!text) return;
    setParaBusy('识别生词与搭配…');
    postNative('smartLang', { paragraph: text });
  });
  btnPoints.addEventListener('click', function () {
    var text = hoverPara ? cleanBlockText(hoverPara) : '';
    if (!text) return;
    setParaBusy('提炼本段要点…');
    postNative('smartPoints', { paragraph: text });
  });
  if (!isTouch) {
    ROOT.addEventListener('mousemove', function (e) {
      setSpotBlock(blockOf(e.target));
      if (pop.classList.contains('show')) return;
      var p = paragraphAt(e.target);
      if (p) { clearTimeout(paraHideTimer); showParaBarFor(p); }
    });
    ROOT.addEventListener('mouseleave', function () {
      clearTimeout(paraHideTimer);
      paraHideTimer = setTimeout(function () { if (!paraBar.matches(':hover') && !statusShowing()) hideParaBar(); }, 220);
    });
    paraBar.addEventListener('mouseenter', function () { clearTimeout(paraHideTimer); });
    paraBar.addEventListener('mouseleave', function () { if (!statusShowing()) hideParaBar(); });
  }
  window.addEventListener('scroll', function () { if (!statusShowing()) hideParaBar(); }, { passive: true });
  ROOT.addEventListener('click', function (e) {
    var el = elementOf(e.target);
    var img = el && el.closest('img');
    if (img && str(img.getAttribute('src'))) {
      var figure = img.closest('figure'), caption = figure && figure.querySelector('figcaption');
      postNative('openImage', { src: img.getAttribute('src'), caption: caption ? str(caption.innerText).trim() : '' });
      return;
    }
    if (!isTouch || el.closest('a, mark.tq-hl, ruby.tq-vocab, span.tq-phrase') || inOverlay(el)) return;
    var sel = window.getSelection();
    if (sel && str(sel.toString()).trim()) return;
    setSpotBlock(blockOf(el));
    var p = paragraphAt(el);
    if (p) showParaBarFor(p); else if (!statusShowing()) hideParaBar();
  });

  function hydrateAll() { annotations.slice().forEach(applyAnnotationToDom); }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', hydrateAll);
  else hydrateAll();
})();
</script>
)JS";

// The English page: each Chinese text with the markup or quotes around it,
// so that a short text never matches inside a longer one.
const std::pair<const char *, const char *> kEnglish[] = {
    {"title=\"还原普通文字\"", "title=\"Clear highlight\""},
    {"title=\"玫瑰粉\"", "title=\"Rose\""},
    {"title=\"琥珀金\"", "title=\"Amber\""},
    {"title=\"珊瑚橙\"", "title=\"Coral\""},
    {"title=\"翡翠青\"", "title=\"Emerald\""},
    {"title=\"薄荷青\"", "title=\"Teal\""},
    {"title=\"天际蓝\"", "title=\"Sky\""},
    {"title=\"薰衣草紫\"", "title=\"Violet\""},
    {">翻译</button>", ">Translate</button>"},
    {">批注</button>", ">Note</button>"},
    {">摘录</button>", ">Excerpt</button>"},
    {">复制</button>", ">Copy</button>"},
    {">删除</button>", ">Delete</button>"},
    {">朗读</button>", ">Read</button>"},
    {">存为批注</button>", ">Save as Note</button>"},
    {"placeholder=\"写下你的想法或批注…（⌘+Enter 保存）\"", "placeholder=\"Write your thoughts or notes… (⌘+Enter to save)\""},
    {">保存批注</button>", ">Save Note</button>"},
    {">生词</div>", ">Vocab</div>"},
    {">移除</button>", ">Remove</button>"},
    {"title=\"识别本段生词、搭配与常见句式\"", "title=\"Detect vocabulary, collocations &amp; patterns in this paragraph\""},
    {">✦ 语言标注</button>", ">✦ Word Gloss</button>"},
    {"title=\"提炼本段核心要点并高亮\"", "title=\"Extract and highlight key points in this paragraph\""},
    {">✦ 标要点</button>", ">✦ Key Points</button>"},
    {"'正在结合语境翻译…'", "'Translating in context…'"},
    {"'清除语言标注'", "'Clear Gloss'"},
    {"'✦ 语言标注'", "'✦ Word Gloss'"},
    {"'识别生词与搭配…'", "'Detecting vocab & phrases…'"},
    {"'提炼本段要点…'", "'Extracting key points…'"},
    {"(a.color === 'vocab' ? '生词' : (comment.indexOf('[句式]') === 0 ? '句式' : '搭配'))",
     "(a.color === 'vocab' ? 'Vocab' : (comment.indexOf('[句式]') === 0 ? 'Pattern' : 'Phrase'))"},
    {"'编辑批注'", "'Edit Note'"},
    {"'写批注'", "'Add Note'"},
};

} // namespace

// The result is markup followed by a complete script element, ready to stand in the page body. It
// is built anew on each call, so a changed interface language takes effect the next time the page
// is built. The replacements also alter the script itself: a Content Security Policy hash has to
// be taken from the text returned here, as the Chinese and the English script have different
// hashes.
QString kPaperAnnotationsJs()
{
    // Both literals hold Chinese text and symbols, so they are decoded as UTF-8. The panels come
    // first because the script fetches them by id while it is being run, before anything after it
    // has been parsed.
    QString text = QString::fromUtf8(kOverlays) + QString::fromUtf8(kScript);
    // Chinese is the language the literals are written in, so it needs no replacing.
    if (!isEnglishShown())
        return text;
    // Each entry replaces all its matches, so ">朗读</button>" covers the read buttons of both the
    // popover and the gloss card. An entry that matches nothing passes silently and leaves its
    // text in Chinese, which is what happens if a literal is edited without its entry. The badge
    // choice is replaced as one whole expression, because the "[句式]" inside it is a marker in
    // stored comments and has to stay Chinese for the comparison to work in the English page.
    for (const auto &[zh, en] : kEnglish)
        text.replace(QString::fromUtf8(zh), QString::fromUtf8(en));
    return text;
}
