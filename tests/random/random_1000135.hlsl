cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((v - u) & 7) {
  case 2:
  default: {
    a += (((id ^ c) & 1) == 0 ? id : (a - b));
    u += (source[v % 42].w >> (uniforms[uniforms[0].z & 3].w & 31));
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int((d - d)) < int(uint(min(int(i0), int(177030095u))))) {
        d += u;
        c ^= d;
        a = ((countbits(d)) + (id - 3413840210u));
      }
    } }
    [branch] if ((v | uniforms[0].z) >= (uniforms[1].z < uniforms[3].z ? u : v)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = b; b = d; d = t; }
        array[(u - u) & 3] = ((id ^ 65u) ^ id);
        c = (c | a);
      } }
      d ^= ((id | 2u) << ((firstbithigh(d)) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a += b;
        { uint t = a; a = c; c = t; }
      } }
      b = array[(firstbithigh(d)) & 3];
    }
    break;
  }
  }
  d = array[min(d, a) & 3];
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (v < (v | uniforms[0].z)) { u ^= ((uint(abs(int(uniforms[2].z)))) % (57650647u | 2)); break; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d ^= (uniforms[0].z ^ (uint(abs(int(c)))));
    [branch] if (int((a * b)) >= int(uniforms[uniforms[3].z & 3].w)) {
      [branch] if (int(array[b & 3]) < int(raw.Load((c & 63) * 4))) {
        c += raw.Load(((u << (4294967295u & 31)) & 63) * 4);
        c += raw.Load(((i0 * 1368875226u) & 63) * 4);
      } else {
        d += (max(d, b) + 2411216229u);
        [branch] if (int((i0 % (v | 2))) >= int((i0 & 2303009926u))) { c ^= id; break; }
      }
      [branch] if ((id & 7) < 2) { discard; }
      [branch] if (((uint(abs(int(uniforms[0].z)))) & 3) != (uniforms[0].z & 3)) {
        v ^= (int((int(u) >= int(i0) ? uniforms[3].z : uniforms[3].z)) >= int(max(u, 2035337797u)) ? uint(min(int(v), int(uniforms[1].z))) : (int(i0) >= int(uniforms[3].z) ? v : uniforms[0].z));
        d = (uint(int(a) >> (i0 & 31)) + 1386472836u);
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((~v) < i0) { b ^= a; continue; }
        [branch] if (max(b, b) >= (a * d)) { a = (uint(int(b) >> (34991390u & 31)) << (d & 31)); continue; }
        [branch] if (int((id & 65u)) >= int(b)) { break; }
        [branch] if (array[id & 3] >= d) { a ^= (i1 << (id & 31)); break; }
      } }
    } else {
      v += ((u << (i0 & 31)) | u);
      [forcecase] switch ((uint(abs(int(v)))) & 7) {
      case 5:
      case 4: {
        { uint t = c; c = a; a = t; }
        v += uniforms[2].z;
        break;
      }
      case 3: {
        d ^= ((b % (2329239908u | 2)) / (uniforms[c & 3].w | 1));
        c = uint(max(int((d + 514904004u)), int((d | id))));
        break;
      }
      case 2: {
        c = c;
        break;
      }
      case 6: {
        [branch] if (int(uint(min(int(i0), int(3u)))) < int(uint(int(v) >> (3058510054u & 31)))) { d ^= max((b >> (641u & 31)), id); discard; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v = (reversebits(uniforms[1].z));
      } }
    }
    a += (firstbithigh((d & 2088489607u)));
  } }
  [branch] if (((uint(min(int(uniforms[2].z), int(2928024487u))) ^ min(v, c)) & 1) == 0) {
    [branch] if (((uniforms[1].z - 2222478572u) & 3) != ((v & u) & 3)) {
      a ^= uint(int(c) >> (id & 31));
      { uint t = a; a = c; c = t; }
    } else {
      a ^= v;
      u = (int((reversebits(u))) >= int((countbits(uniforms[0].z))) ? (uniforms[0].z % (v | 2)) : (v * u));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = (int((id * 51802034u)) >= int(source[c % 42].z) ? (uniforms[2].z ^ b) : (b << (id & 31)));
        a += raw.Load(((b % (255u | 2)) & 63) * 4);
        v ^= (uniforms[1].z | (uniforms[3].z % (1572413034u | 2)));
      } }
      [branch] if ((((int(uniforms[2].z) < int(uniforms[0].z) ? uniforms[2].z : u) ^ (v >= uniforms[3].z ? v : u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    u += u;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
