'use strict';
// The catalogue page: a list of every face, drawn only where it is visible, so that tens of
// thousands of entries scroll as smoothly as a dozen. The data is JSON that typorin-catalog
// wrote into the page itself.
(function () {
  const data = JSON.parse(document.getElementById('catalog-data').textContent);
  const texts = data.texts;
  // The fields of an entry, in the order typorin-catalog writes them.
  const F = {
    path: 0, url: 1, size: 2, modified: 3, preview: 4, error: 5, face: 6, format: 7,
    zhCn: 8, zhTw: 9, ja: 10, ko: 11, en: 12, full: 13, ps: 14, style: 15, version: 16,
    manufacturer: 17, designer: 18, vendor: 19, embedding: 20, copyright: 21, licence: 22,
    licenceUrl: 23, glyphs: 24, axes: 25, gb2312: 26, tgh: 27, tgh3500: 28, big5: 29, cjk: 30,
    lacking: 31, specimen: 32, duplicateOf: 33, sameFamily: 34
  };
  const GB2312 = 6763, TGH = 8105, TGH1 = 3500;

  const entries = data.entries.map(function (e, index) {
    const broken = e[F.error] !== '';
    const name = broken ? lastPart(e[F.path]) :
      (e[F.zhCn] || e[F.zhTw] || e[F.en] || e[F.ja] || e[F.ko] || e[F.full] || lastPart(e[F.path]));
    const words = [e[F.path]];
    if (!broken) {
      for (const k of ['zhCn', 'zhTw', 'ja', 'ko', 'en', 'full', 'ps', 'style']) words.push(e[F[k]]);
    }
    return {
      e: e, index: index, broken: broken, name: name,
      haystack: words.join('\n').toLowerCase(),
      chinese: !broken && (e[F.zhCn] !== '' || e[F.zhTw] !== ''),
      date: modifiedDate(e[F.modified])
    };
  });
  // The copies of each file, by its path: the file a copy's duplicate_of names is a duplicate
  // too.
  const copies = new Map();
  for (const x of entries) {
    const of = x.broken ? '' : x.e[F.duplicateOf];
    if (of) {
      const key = of + '#' + x.e[F.face];
      if (!copies.has(key)) copies.set(key, []);
      copies.get(key).push(x.e[F.path]);
    }
  }
  for (const x of entries) x.copies = x.broken ? [] : (copies.get(x.e[F.path] + '#' + x.e[F.face]) || []);
  const faces = entries.filter(function (x) { return !x.broken; }).length;
  const brokenCount = entries.length - faces;

  // The name with its style, unless the style is the plain one.
  function titleOf(x) {
    const style = x.broken ? '' : x.e[F.style];
    return /^(|regular|normal|book|roman|standard)$/i.test(style) ? x.name : x.name + ' ' + style;
  }
  function lastPart(path) { return path.split(/[\\/]/).pop(); }
  function modifiedDate(seconds) { return new Date(seconds * 1000); }
  function sizeText(bytes) {
    if (bytes >= 1048576) return (bytes / 1048576).toFixed(1) + ' MB';
    if (bytes >= 1024) return Math.round(bytes / 1024) + ' KB';
    return bytes + ' B';
  }
  function dateText(d) {
    const p = function (n) { return String(n).padStart(2, '0'); };
    return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + ' ' + p(d.getHours()) + ':' + p(d.getMinutes());
  }
  function el(tag, cls, text) {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  document.getElementById('heading').textContent = '共 ' + faces + ' 个字体';
  document.title = '字体目录：' + data.folder + '（共 ' + faces + ' 个字体）';
  document.getElementById('folder').textContent = data.folder;
  if (brokenCount > 0) document.getElementById('broken-note').textContent = '另有 ' + brokenCount + ' 个文件无法读取';

  const search = document.getElementById('search');
  const sortSelect = document.getElementById('sort');
  const orderButton = document.getElementById('order');
  const viewButton = document.getElementById('view');
  const viewport = document.getElementById('viewport');
  const spacer = document.getElementById('spacer');
  const items = document.getElementById('items');
  const shown = document.getElementById('shown');
  const filters = Array.from(document.querySelectorAll('input[data-filter]'));
  const collator = new Intl.Collator('zh-Hans-CN', { numeric: true });

  let view = 'grid';
  let descending = false;
  let list = [];

  const tests = {
    chinese: function (x) { return x.chinese; },
    gb2312: function (x) { return !x.broken && x.e[F.gb2312] === GB2312; },
    tgh: function (x) { return !x.broken && x.e[F.tgh] === TGH; },
    installable: function (x) { return !x.broken && x.e[F.embedding] === '可安装'; },
    duplicate: function (x) { return !x.broken && (x.e[F.duplicateOf] !== '' || x.copies.length > 0 || x.e[F.sameFamily] !== ''); }
  };
  const sorters = {
    name: function (a, b) { return collator.compare(a.name, b.name); },
    coverage: function (a, b) { return (a.broken ? -1 : a.e[F.tgh]) - (b.broken ? -1 : b.e[F.tgh]); },
    size: function (a, b) { return a.e[F.size] - b.e[F.size]; },
    date: function (a, b) { return a.date - b.date; }
  };

  function applyFilters() {
    const words = search.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    const on = filters.filter(function (f) { return f.checked; }).map(function (f) { return f.dataset.filter; });
    const wantBroken = on.indexOf('broken') >= 0;
    list = entries.filter(function (x) {
      if (x.broken !== wantBroken) return false;
      for (const f of on) if (f !== 'broken' && !tests[f](x)) return false;
      for (const w of words) if (x.haystack.indexOf(w) < 0) return false;
      return true;
    });
    const sorter = sorters[sortSelect.value];
    list.sort(function (a, b) { return (descending ? -1 : 1) * (sorter(a, b) || a.index - b.index); });
    shown.textContent = '显示 ' + list.length + ' 项';
    viewport.scrollTop = 0;
    layout();
  }

  // Grid geometry: cards of 244 × 150 with gaps; list rows of 34 with gaps.
  const CARD_W = 252, CARD_H = 158, ROW_H = 38, HEAD = 40;
  function columns() { return Math.max(1, Math.floor((viewport.clientWidth - 8) / CARD_W)); }
  function layout() {
    if (view === 'grid') spacer.style.height = (Math.ceil(list.length / columns()) * CARD_H + 8) + 'px';
    else spacer.style.height = (HEAD + list.length * ROW_H + 8) + 'px';
    draw();
  }

  function card(x) {
    const e = x.e;
    const node = el('div', 'card');
    if (!x.broken && e[F.specimen]) {
      const img = el('img');
      img.loading = 'lazy';
      img.alt = x.name;
      img.src = encodeURI('样张/') + encodeURIComponent(e[F.specimen]);
      node.appendChild(img);
    } else {
      node.appendChild(el('div', 'noimg', x.broken ? '无法读取' : '无样张'));
    }
    node.appendChild(el('div', 'name', titleOf(x)));
    const meta = el('div', 'meta');
    if (x.broken) {
      meta.appendChild(el('span', 'broken', e[F.error]));
    } else {
      meta.appendChild(el('span', 'tag', e[F.format]));
      if (e[F.tgh] > 0) meta.appendChild(el('span', 'tag', '通用规范 ' + e[F.tgh]));
      if (e[F.gb2312] === GB2312) meta.appendChild(el('span', 'tag', 'GB2312 全'));
      if (e[F.duplicateOf] || x.copies.length) meta.appendChild(el('span', 'tag warn', '重复'));
      else if (e[F.sameFamily]) meta.appendChild(el('span', 'tag warn', '同名不同版本'));
      if (e[F.embedding] && e[F.embedding] !== '可安装') meta.appendChild(el('span', 'tag warn', e[F.embedding]));
    }
    node.appendChild(meta);
    node.appendChild(el('div', 'path', e[F.path] + (x.broken || e[F.face] === 0 ? '' : ' #' + e[F.face])));
    return node;
  }

  function row(x) {
    const e = x.e;
    const node = el('div', 'row');
    const cells = x.broken ? [x.name, '', '', '', '', '', sizeText(e[F.size]), dateText(x.date), e[F.path] + '：' + e[F.error]] :
      [x.name, e[F.style], e[F.format], e[F.gb2312], e[F.tgh], e[F.glyphs], sizeText(e[F.size]), dateText(x.date), e[F.path]];
    for (const c of cells) node.appendChild(el('span', x.broken ? 'broken' : '', String(c)));
    return node;
  }

  function draw() {
    const top = viewport.scrollTop, height = viewport.clientHeight;
    const frag = document.createDocumentFragment();
    if (view === 'grid') {
      const cols = columns();
      // The width left over is shared out between the columns, so that the grid fills the
      // window instead of leaving a strip on its right.
      const step = cols > 1 ? Math.max(CARD_W, (viewport.clientWidth - 16 - (CARD_W - 8)) / (cols - 1)) : CARD_W;
      const firstRow = Math.max(0, Math.floor(top / CARD_H) - 1);
      const lastRow = Math.ceil((top + height) / CARD_H) + 1;
      for (let r = firstRow; r <= lastRow; r++) {
        for (let c = 0; c < cols; c++) {
          const i = r * cols + c;
          if (i >= list.length) break;
          const node = card(list[i]);
          node.style.left = Math.round(8 + c * step) + 'px';
          node.style.top = (8 + r * CARD_H) + 'px';
          node.dataset.i = i;
          frag.appendChild(node);
        }
      }
    } else {
      const head = el('div', 'row head');
      for (const t of ['名称', '样式', '格式', 'GB2312', '通用规范', '字形数', '大小', '修改日期', '路径']) head.appendChild(el('span', '', t));
      head.style.top = top + 'px';
      frag.appendChild(head);
      const first = Math.max(0, Math.floor((top - HEAD) / ROW_H) - 2);
      const last = Math.min(list.length - 1, Math.ceil((top + height) / ROW_H) + 2);
      for (let i = first; i <= last; i++) {
        const node = row(list[i]);
        node.style.top = (HEAD + i * ROW_H) + 'px';
        node.dataset.i = i;
        frag.appendChild(node);
      }
    }
    items.replaceChildren(frag);
  }

  function copyText(text, button) {
    const done = function () { button.textContent = '已复制'; setTimeout(function () { button.textContent = '复制'; }, 1200); };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(done, function () { fallbackCopy(text); done(); });
    } else {
      fallbackCopy(text);
      done();
    }
  }
  function fallbackCopy(text) {
    const area = el('textarea');
    area.value = text;
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (err) { /* the text stays selectable */ }
    area.remove();
  }

  function openDetails(x) {
    const e = x.e;
    const body = document.getElementById('details-body');
    body.replaceChildren();
    body.appendChild(el('h2', '', titleOf(x)));
    if (!x.broken && e[F.specimen]) {
      const img = el('img', 'specimen');
      img.src = encodeURI('样张/') + encodeURIComponent(e[F.specimen]);
      img.alt = x.name;
      body.appendChild(img);
    }
    const table = el('table');
    function add(label, value, link) {
      if (value === '' || value === undefined || value === null) return;
      const tr = el('tr');
      tr.appendChild(el('th', '', label));
      const td = el('td');
      if (link) {
        const a = el('a', '', String(value));
        a.href = link;
        a.target = '_blank';
        td.appendChild(a);
      } else {
        td.appendChild(el('span', '', String(value)));
      }
      const button = el('button', '', '复制');
      button.type = 'button';
      button.addEventListener('click', function () { copyText(String(value), button); });
      td.appendChild(button);
      tr.appendChild(td);
      table.appendChild(tr);
    }
    add('路径', e[F.path], data.folderUrl + e[F.url]);
    if (x.broken) {
      add('无法读取的原因', e[F.error]);
    } else {
      if (e[F.face] > 0 || e[F.format] === 'TTC' || e[F.format] === 'OTC') add('集合中的序号', e[F.face]);
      add('格式', e[F.format]);
      add('中文名（简体）', e[F.zhCn]);
      add('中文名（繁体）', e[F.zhTw]);
      add('日文名', e[F.ja]);
      add('韩文名', e[F.ko]);
      add('英文名', e[F.en]);
      add('全名', e[F.full]);
      add('PostScript 名', e[F.ps]);
      add('样式', e[F.style]);
      add('版本', e[F.version]);
      add('厂商', e[F.manufacturer]);
      add('设计者', e[F.designer]);
      add('厂商代码', e[F.vendor]);
      add('嵌入许可', e[F.embedding]);
      add('版权', texts[e[F.copyright]]);
      add('许可证', texts[e[F.licence]]);
      add('许可证网址', e[F.licenceUrl]);
      add('字形数', e[F.glyphs]);
      add('可变轴', e[F.axes]);
      add('GB2312 汉字', e[F.gb2312] + ' / ' + GB2312);
      add('通用规范汉字', e[F.tgh] + ' / ' + TGH);
      add('其中一级字', e[F.tgh3500] + ' / ' + TGH1);
      add('Big5 汉字', e[F.big5]);
      add('中日韩统一表意文字', e[F.cjk] + ' / 20992');
      if (e[F.tgh3500] > 0 && e[F.tgh3500] < TGH1) {
        const missing = TGH1 - e[F.tgh3500];
        const listed = Array.from(e[F.lacking]).length;
        add('缺少的一级字', e[F.lacking] + (listed < missing ? ' …（共缺 ' + missing + ' 个）' : ''));
      }
      add('与之完全相同的文件', e[F.duplicateOf]);
      add('它的副本', x.copies.join('\n'));
      add('同名同样式的其他版本', e[F.sameFamily]);
      if (e[F.preview]) add('Typorin 预览图', e[F.path] + '.jpg', data.folderUrl + e[F.preview]);
    }
    add('文件大小', sizeText(e[F.size]) + '（' + e[F.size] + ' 字节）');
    add('修改时间', dateText(x.date));
    body.appendChild(table);
    const lacking = table.querySelectorAll('td span');
    for (const span of lacking) if (span.textContent.length > 200 && /^[\u3400-\u9fff]/.test(span.textContent)) span.className = 'lacking';
    document.getElementById('details').hidden = false;
    document.getElementById('close').focus();
  }
  function closeDetails() { document.getElementById('details').hidden = true; }

  items.addEventListener('click', function (event) {
    const node = event.target.closest('[data-i]');
    if (node) openDetails(list[Number(node.dataset.i)]);
  });
  document.getElementById('close').addEventListener('click', closeDetails);
  document.getElementById('details').addEventListener('click', function (event) {
    if (event.target.id === 'details') closeDetails();
  });
  document.addEventListener('keydown', function (event) { if (event.key === 'Escape') closeDetails(); });

  let scheduled = false;
  viewport.addEventListener('scroll', function () {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(function () { scheduled = false; draw(); });
  });
  window.addEventListener('resize', layout);
  let typing = 0;
  search.addEventListener('input', function () { clearTimeout(typing); typing = setTimeout(applyFilters, 120); });
  for (const f of filters) f.addEventListener('change', applyFilters);
  sortSelect.addEventListener('change', applyFilters);
  orderButton.addEventListener('click', function () {
    descending = !descending;
    orderButton.textContent = descending ? '降序' : '升序';
    applyFilters();
  });
  viewButton.addEventListener('click', function () {
    view = view === 'grid' ? 'list' : 'grid';
    viewButton.textContent = view === 'grid' ? '列表' : '网格';
    viewport.scrollTop = 0;
    layout();
  });
  applyFilters();
})();
