// Where the picture stands on the page: the largest 4:3 box the screen's
// area holds, in whole pixels of the screen so that its edges stay crisp.
// The canvas fills the box; what it holds is drawn where the program runs.
export class PictureBox {
  // area: the element the picture is centred in; canvas: the visible one.
  constructor(area, canvas) {
    this.area = area;
    this.canvas = canvas;
    this.box = { left: 0, top: 0, width: 0, height: 0 }; // CSS pixels, in the area
    this.onLayout = () => {};                             // called with the box after each layout
    this.onDevicePixels = () => {};                       // called with (width, height) in the screen's pixels
  }

  layout() {
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = this.area.clientWidth, areaHeight = this.area.clientHeight;
    const width = Math.min(areaWidth, areaHeight * 4 / 3);
    const deviceWidth = Math.max(1, Math.floor(width * ratio));
    const deviceHeight = Math.max(1, Math.floor(deviceWidth * 3 / 4));
    const box = this.box;
    box.width = deviceWidth / ratio;
    box.height = deviceHeight / ratio;
    box.left = Math.round((areaWidth - box.width) / 2 * ratio) / ratio;
    box.top = Math.round((areaHeight - box.height) / 2 * ratio) / ratio;
    const style = this.canvas.style;
    style.left = box.left + 'px';
    style.top = box.top + 'px';
    style.width = box.width + 'px';
    style.height = box.height + 'px';
    // Out of sight until it stands in its box: the picture never moves.
    style.visibility = '';
    this.onLayout(box);
    this.onDevicePixels(deviceWidth, deviceHeight);
  }
}
