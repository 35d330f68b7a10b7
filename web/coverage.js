// Which segment of a pass first drew each pixel of its picture: what a
// step through the pass needs to show what had been drawn up to any token,
// at the cost of the pixels that change, however many segments came
// before. Working it out costs a pass's drawing once; it is done in slices,
// for the questions asked meanwhile.
//
// The picture is width x height pixels and shows page points from (0, 0)
// at its bottom left to page at its top right. Its map holds a number a
// pixel, row by row from the top: the first segment that drew the pixel,
// counted from 1, or 0 where none did. A segment draws the pixels of a line
// one pixel wide, as a GL does: in each column whose middle it crosses
// (each row, where it is steeper than it is wide), the pixel it crosses
// there. add(points, from, to) adds segments from up to to, in order, from
// points, four numbers a segment (x0 y0 x1 y1).
export function coverage(width, height, page) {
  const map = new Int32Array(width * height);
  // Whether a pixel is drawn, a byte each: most pixels a long pass draws
  // were drawn before, and these bytes stay in the processor's cache.
  const drawn = new Uint8Array(width * height);
  const sx = width / page[0];
  const sy = height / page[1];
  const bottom = (height - 1) * width;
  function add(points, from, to) {
    for (let s = from; s < to; ++s) {
      const x0 = points[4 * s] * sx, y0 = points[4 * s + 1] * sy;
      const x1 = points[4 * s + 2] * sx, y1 = points[4 * s + 3] * sy;
      if (Math.abs(y1 - y0) > Math.abs(x1 - x0)) {
        if (y0 < y1) line(map, drawn, s + 1, y0, x0, y1, x1, height, width, -width, 1, bottom);
        else line(map, drawn, s + 1, y1, x1, y0, x0, height, width, -width, 1, bottom);
      } else if (x0 < x1) {
        line(map, drawn, s + 1, x0, y0, x1, y1, width, height, 1, -width, bottom);
      } else {
        line(map, drawn, s + 1, x1, y1, x0, y0, width, height, 1, -width, bottom);
      }
    }
  }
  return { map, add };
}

// A line along its major axis a, from a0 up to a1, whose minor axis b goes
// from b0 to b1; its pixels are bottom + a * aStep + floor(b) * bStep.
function line(map, drawn, number, a0, b0, a1, b1, aSize, bSize, aStep, bStep, bottom) {
  const slope = (b1 - b0) / (a1 - a0);
  const end = Math.min(Math.ceil(a1 - 0.5), aSize);
  let a = Math.max(Math.ceil(a0 - 0.5), 0);
  for (let b = b0 + (a + 0.5 - a0) * slope; a < end; ++a, b += slope) {
    if (b >= 0 && b < bSize) {
      const pixel = bottom + a * aStep + (b | 0) * bStep;
      if (drawn[pixel] === 0) {
        drawn[pixel] = 1;
        map[pixel] = number;
      }
    }
  }
}
