// The program's standard output as the DOS console shows it: 80 x 25 cells
// of code page 437 over the picture, shown in text mode.
const columns = 80, rows = 25;
const cp437 = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
  ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

export class DosConsole {
  constructor(element) {
    this.element = element;
    this.measure = document.createElement('canvas').getContext('2d');
    this.clear();
  }

  clear() {
    this.lines = Array.from({ length: rows }, () => []);
    this.row = 0;
    this.column = 0;
    this.element.textContent = '';
    this.element.hidden = true;
  }

  lineFeed() {
    if (++this.row === rows) {
      this.lines.shift();
      this.lines.push([]);
      this.row = rows - 1;
    }
  }

  write(bytes) {
    for (const byte of bytes) {
      if (byte === 0x0A) this.lineFeed();
      else if (byte === 0x0D) this.column = 0;
      else if (byte === 0x08) this.column = Math.max(0, this.column - 1);
      else if (byte === 0x09) this.column = Math.min(columns - 1, (this.column + 8) & ~7);
      else if (byte !== 0x07) {
        this.lines[this.row][this.column] = cp437[byte] || ' ';
        if (++this.column === columns) {
          this.column = 0;
          this.lineFeed();
        }
      }
    }
    this.element.textContent = this.text();
  }

  text() {
    return this.lines.map((line) => {
      let text = '';
      for (let c = 0; c < line.length; ++c) text += line[c] || ' ';
      return text.replace(/ +$/, '');
    }).join('\n').replace(/\n+$/, '');
  }

  // Over the display in its text mode only, and only once there is text.
  showIn(textMode) {
    const hidden = !textMode || this.element.textContent === '';
    if (this.element.hidden !== hidden) this.element.hidden = hidden;
  }

  // The cells over the picture's box, as text mode lays them out: the font's
  // height fills a cell, and its width is squeezed to the cell's.
  layout(box) {
    const style = this.element.style;
    style.left = box.left + 'px';
    style.top = box.top + 'px';
    const cellHeight = box.height / rows;
    const fontSize = cellHeight * 0.9;
    style.fontSize = fontSize + 'px';
    style.lineHeight = cellHeight + 'px';
    this.measure.font = fontSize + 'px ' + getComputedStyle(this.element).fontFamily;
    const width = this.measure.measureText('M').width * columns;
    if (width > 0) style.transform = 'scaleX(' + box.width / width + ')';
  }
}
