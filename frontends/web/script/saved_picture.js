// The Save PNG control: the frame the program drew last, as
// scroller-record --png writes it (320 x 400, the recorder's pixels), as a
// download named as the desktop window names its picture key's files.

function frameFileName(frame) {
  return 'scroller-frame-' + String(frame).padStart(5, '0') + '.png';
}

// The program's frame ({ frame, width, height, rgb }) as a PNG: resolves to
// { name, blob } once it is made.
function framePng({ frame, width, height, rgb }) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(width, height);
  for (let pixel = 0; pixel < width * height; ++pixel) {
    image.data.set(rgb.subarray(pixel * 3, pixel * 3 + 3), pixel * 4);
    image.data[pixel * 4 + 3] = 255;
  }
  context.putImageData(image, 0, 0);
  return new Promise((resolve, reject) => canvas.toBlob((blob) => {
    if (blob) resolve({ name: frameFileName(frame), blob });
    else reject(new Error('the browser made no PNG'));
  }, 'image/png'));
}

export async function savePicture(shown) {
  const { name, blob } = await framePng(shown);
  const link = document.createElement('a');
  link.download = name;
  link.href = URL.createObjectURL(blob);
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return name;
}
