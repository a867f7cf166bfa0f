cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = v;
  [branch] if (min(v, uniforms[1].z) >= (uniforms[3].z / (5u | 1))) {
    [branch] if (array[b & 3] < uint(int(u) >> (3672665231u & 31))) {
      [forcecase] switch (v & 7) {
      case 5:
      case 2:
      case 7: {
        a = ((id & 7) < 3 ? array[d & 3] : (b % (2682848217u | 2)));
        break;
      }
      case 0: {
        array[(firstbitlow(b)) & 3] = array[(b | 641u) & 3];
        break;
      }
      case 3: {
        { uint t = b; b = a; a = t; }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = a; a = t; }
        { precise uint t = id; a += t; }
        b = (array[a & 3] * 1443459877u);
        [branch] if (min(a, b) >= min(d, c)) { c += (a % (uint(int(b) >> (c & 31)) | 2)); continue; }
      } }
      b += (array[c & 3] / (id | 1));
    } else {
      { precise uint t = ((countbits(id)) << (d & 31)); d = t; }
      u ^= uniforms[0].z;
      [forcecase] switch ((~u) & 7) {
      case 3:
      case 2: {
        d += b;
        break;
      }
      case 0:
      case 7: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 6: {
        { precise uint t = ((c % (c | 2)) + (a % (16u | 2))); d = t; }
        d = ((id & 7) < 2 ? c : array[v & 3]);
        break;
      }
      default: {
        array[array[c & 3] & 3] = id;
        { uint t = d; d = c; c = t; }
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = c; c = b; b = t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int((c >= c ? d : v)) < int((b ^ id))) { break; }
        { precise uint t = d; a = t; }
        array[b & 3] = uint(max(int((uint(abs(int(a))))), int(650085120u)));
      } }
    } }
  } else {
    [forcecase] switch (array[c & 3] & 7) {
    case 2:
    case 4: {
      [branch] if (((b & b) & 3) != ((uint(abs(int(d)))) & 3)) {
        c ^= (d * 255u);
        a = (b * (id | d));
        d = d;
        c += (array[b & 3] ^ array[a & 3]);
      } else {
        { precise uint t = ((b << (d & 31)) | (c * 2u)); d = t; }
        u += (uint(max(int(v), int(v))) + (v | v));
      }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d ^= (uint(max(int(b), int(32u))) * (firstbitlow(a)));
      } }
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int((i0 - 2u)) < int(uniforms[2].z)) { break; }
      [branch] if (int(i1) >= int(v)) { a += d; break; }
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        d += i0;
      } }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if ((i2 / (u | 1)) < uniforms[i2 & 3].w) { u = min(i2, 2376426533u); break; }
        b ^= (c / (255u | 1));
        [branch] if (max(c, 641u) >= uint(min(int(a), int(a)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((d + 65535u) >> ((c >> (id & 31)) & 31));
      } }
    } }
  } }
  { precise uint t = uint(max(asfloat(d), float(int(v)))); b += t; }
  [branch] if (((uniforms[2].z ^ min(u, 3540174010u)) & 1) == 0) {
    a ^= ((d / (c | 1)) - 641u);
    d += ((~b) >> (2417496748u & 31));
    array[uniforms[2].z & 3] = uint(max(int(uint(max(int(d), int(1u)))), int((b + 3u))));
  } else {
    { precise uint t = uint(min((float(int(d)) + 1e30), min(float(b), 3.25))); c ^= t; }
    a ^= a;
    array[uniforms[uniforms[3].z & 3].w & 3] = id;
  }
  [forcecase] switch ((c - c) & 7) {
  case 5: {
    { precise uint t = ((id - 2147483648u) % (1u | 2)); b += t; }
    break;
  }
  case 7:
  case 0: {
    [branch] if ((v >= uniforms[3].z ? u : v) >= (u >> (262715233u & 31))) {
      { uint t = b; b = a; a = t; }
      [branch] if (uint(int(d) >> (4085109942u & 31)) < c) {
        { precise uint t = (-(c < d ? b : id)); c ^= t; }
        { precise uint t = uniforms[min(c, a) & 3].w; b = t; }
      } else {
        a ^= ((u * id) ^ (c | u));
        { precise uint t = uint(float((-4294967296.5 * double(float(int(d)))))); c = t; }
        b += max(d, 1473475504u);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (uint(abs(int(i0))));
        b = (uint(int(c) >> (b & 31)) | 2118048209u);
      } }
    }
    break;
  }
  default: {
    [branch] if ((id & 7) < 4) { c = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
