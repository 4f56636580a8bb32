// The toolbar popup: connect once, then clip the current tab with its
// pictures and videos (or its selection, or a selected comment) into a
// chosen Space.
(function () {
  'use strict';

  const zh = (navigator.language || '').toLowerCase().startsWith('zh');
  const t = (chinese, english) => (zh ? chinese : english);
  const $ = (id) => document.getElementById(id);

  const store = {
    get: async () => (await chrome.storage.local.get('token')).token || '',
    set: (token) => chrome.storage.local.set({ token }),
    clear: () => chrome.storage.local.remove('token'),
  };
  const clipper = TessalineClipper.createClipper({ store });

  function say(text) {
    $('status').textContent = text;
  }

  function explain(error) {
    switch (error.code) {
    case 'offline': return t('连不上 Tessaline，请先打开本机的 Tessaline', 'Cannot reach Tessaline. Open Tessaline on this computer first.');
    case 'denied': return t('Tessaline 里没有允许连接', 'The connection was not allowed in Tessaline.');
    case 'busy': return t('Tessaline 正在处理另一个连接请求', 'Tessaline is answering another connection request.');
    case 'bad-token': return t('连接已失效，请重新连接', 'The connection has expired. Connect again.');
    case 'empty': return t('这个页面没有可剪藏的内容', 'This page has nothing to clip.');
    case 'disk-full': return t('Tessaline 所在的磁盘快满了，图片和视频保留为网址', 'The disk Tessaline uses is nearly full: pictures and videos stay web links.');
    case 'daily-limit': return t('今天剪藏的图片和视频已达上限，其余保留为网址', "Today's limit for clipped pictures and videos is reached: the rest stay web links.");
    default: return t('剪藏失败：', 'Clipping failed: ') + (error.code || error.message);
    }
  }

  function showConnect() {
    $('connectPane').classList.remove('hidden');
    $('clipPane').classList.add('hidden');
  }

  async function showClip() {
    $('connectPane').classList.add('hidden');
    $('clipPane').classList.remove('hidden');
    const select = $('space');
    select.textContent = '';
    select.append(new Option(t('不放进空间', 'No Space'), ''));
    try {
      for (const project of await clipper.projects())
        select.append(new Option('\u00a0\u00a0'.repeat(project.depth) + project.short_name, project.uuid));
    } catch (error) {
      if (error.code === 'bad-token')
        showConnect();
      say(explain(error));
    }
  }

  async function pageOfActiveTab() {
    const [tab] = await chrome.tabs.query({ active: true, currentWindow: true });
    await chrome.scripting.executeScript({ target: { tabId: tab.id }, files: ['page_markdown.js'] });
    const [result] = await chrome.scripting.executeScript({
      target: { tabId: tab.id },
      func: () => {
        const selection = window.getSelection();
        const range = selection && selection.rangeCount && !selection.isCollapsed ? selection.getRangeAt(0) : null;
        // The selection's own node tells whether it lies in a comment.
        return TessalinePage.extractPage(document, location.href, range ? range.cloneContents() : null,
          range ? range.commonAncestorContainer : null);
      },
    });
    return result.result;
  }

  async function clipNow() {
    $('clip').disabled = true;
    say(t('正在剪藏…', 'Clipping…'));
    try {
      const page = await pageOfActiveTab();
      const tags = $('tags').value.split(/[,\s]+/).map((tag) => tag.trim()).filter(Boolean);
      const saved = await clipper.clipPage(page, {
        tags, projectUuid: $('space').value, loadImage: (url) => TessalineClipper.fetchImage(url),
        loadVideo: (url) => TessalineClipper.fetchVideo(url),
      });
      say([t('已剪藏：', 'Clipped: ') + saved.title, ...saved.mediaRefused.map((code) => explain({ code }))].join(' '));
    } catch (error) {
      if (error.code === 'bad-token')
        showConnect();
      say(explain(error));
    } finally {
      $('clip').disabled = false;
    }
  }

  async function connectNow() {
    $('connect').disabled = true;
    say(t('请在 Tessaline 弹窗里点「允许」…', 'Click "Allow" in Tessaline…'));
    try {
      await clipper.connect();
      say(t('已连接', 'Connected'));
      await showClip();
    } catch (error) {
      say(explain(error));
    } finally {
      $('connect').disabled = false;
    }
  }

  $('connectHint').textContent = t('第一次使用需要连接本机的 Tessaline。', 'Connect to Tessaline on this computer once.');
  $('connect').textContent = t('一键连接 Tessaline', 'Connect to Tessaline');
  $('reconnect').textContent = t('重新连接', 'Reconnect');
  $('spaceLabel').textContent = t('空间', 'Space');
  $('tagsLabel').textContent = t('标签（空格分隔）', 'Tags (separated by spaces)');
  $('clip').textContent = t('剪藏这个页面', 'Clip This Page');
  $('connect').addEventListener('click', connectNow);
  $('reconnect').addEventListener('click', connectNow);
  $('clip').addEventListener('click', clipNow);
  store.get().then((token) => (token ? showClip() : showConnect()));
})();
