cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += array[(u << (4093701284u & 31)) & 3];
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((i0 << (3u & 31)) & 7) {
    case 3: {
      c += c;
      break;
    }
    case 2: {
      v = ((v - u) ^ 3089075380u);
      break;
    }
    default: {
      u += max(max(i0, i0), max(v, 3139473913u));
      d = ((b >= uniforms[2].z ? id : b) / (3u | 1));
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((b % (a | 2)) >= uint(max(int(b), int(4294967280u)))) {
      v = uniforms[3].z;
      [branch] if ((-c) >= a) {
        a = array[(c >> (id & 31)) & 3];
        [branch] if (uint(min(int(i0), int(180835821u))) < (uniforms[0].z ^ 64u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += (uniforms[i0 & 3].w << (u & 31));
      } else {
        v ^= (firstbitlow((v % (uniforms[0].z | 2))));
      }
      a = max((firstbitlow(a)), 1643874071u);
      b += uint(min(int(max(id, d)), int((int(d) < int(v) ? b : id))));
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((uniforms[2].z * 779070005u) >= a) { discard; }
      [forcecase] switch ((d | b) & 7) {
      case 4:
      case 1:
      case 6: {
        d = b;
        break;
      }
      case 3: {
        [branch] if (int((firstbitlow(i1))) < int(v)) { break; }
        array[(firstbitlow(c)) & 3] = min(a, min(v, v));
        break;
      }
      }
    } }
    [forcecase] switch (c & 7) {
    case 5: {
      [branch] if (d < c) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c ^= ((d | 3u) << ((a | d) & 31));
        [branch] if (uint(int(i0) >> (u & 31)) < v) { continue; }
        [branch] if ((((firstbithigh(i0)) ^ i0) & 1) == 0) { continue; }
        [branch] if (int(uint(int(i0) >> (3161464088u & 31))) >= int(uint(int(v) >> (1888555381u & 31)))) { { uint t = c; c = b; b = t; } continue; }
      } }
      break;
    }
    case 1: {
      [branch] if (int((i0 ^ uniforms[2].z)) >= int((countbits(u)))) {
        u += u;
        d ^= (uint(min(int(i0), int(c))) ^ 31u);
        [branch] if (int((u & v)) < int((uint(abs(int(u)))))) { c += i0; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((d | d) >= max(id, id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = d; d = a; a = t; }
        array[v & 3] = id;
      }
      break;
    }
    }
  } }
  [branch] if ((((int(uniforms[1].z) < int(v) ? v : u) ^ u) & 1) == 0) { array[uniforms[3].z & 3] = max(max(c, 3350260755u), (id + c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
