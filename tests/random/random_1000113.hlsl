cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (~(d * b));
  { uint t = d; d = b; b = t; }
  [branch] if (int(max(d, 3u)) < int((b * c))) {
    a = (raw.Load((b & 63) * 4) << (max(a, 1321521278u) & 31));
    a += ((c ^ 2118754602u) & array[b & 3]);
    [branch] if (((c < a ? a : c) & 3) != (d & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(max(uniforms[1].z, b)) >= int(b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((array[c & 3] ^ uniforms[1].z) & 1) == 0) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (typed[v & 63] < u) { continue; }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((b / (2u | 1))) < int((c >> (id & 31)))) {
        b += c;
        d += (uint(min(int(a), int(v))) / ((v % (3689027296u | 2)) | 1));
        { uint t = b; b = d; d = t; }
        u = (firstbitlow(v));
      } else {
        u ^= min(max(u, i1), 255u);
        c += array[uniforms[id & 3].w & 3];
        [branch] if (((uint(int(u) >> (i0 & 31)) ^ (u * i0)) & 1) == 0) { break; }
      }
      [forcecase] switch ((i1 | 64u) & 7) {
      case 3: {
        u ^= uniforms[(reversebits(i1)) & 3].w;
        { uint t = d; d = a; a = t; }
        break;
      }
      default: {
        d ^= ((firstbithigh(c)) | 641021046u);
        c ^= source[(a ^ b) % 42].w;
        break;
      }
      case 1: {
        v += u;
        break;
      }
      case 0: {
        u = (min(uniforms[3].z, u) & (v % (i1 | 2)));
        break;
      }
      }
      [forcecase] switch ((id % (3005922457u | 2)) & 7) {
      case 7:
      case 0: {
        [branch] if ((u << (1351315148u & 31)) >= (-v)) { { uint old; InterlockedAnd(slots[id], (c + 3640143448u), old); b ^= old; } break; }
        break;
      }
      case 6:
      case 4: {
        d = uint(min(int(uint(int(a) >> (3803313863u & 31))), int((a >= b ? c : v))));
        [branch] if (int(u) < int(max(u, 866708946u))) { break; }
        break;
      }
      case 5: {
        v ^= (firstbitlow((reversebits(i0))));
        v ^= (uniforms[0].z * 2317943017u);
        break;
      }
      }
      array[(id % (65u | 2)) & 3] = (-i0);
    } }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if (max(i1, i1) < (v - u)) { v += i0; break; }
        c ^= (min(d, d) >> (source[c % 42].y & 31));
        { uint t = d; d = c; c = t; }
        c = (~(u / (2289829777u | 1)));
      } }
      v += ((i1 ^ i0) | 2147483648u);
    } }
    [branch] if (int((a / (2559820547u | 1))) < int((int(c) < int(a) ? a : d))) { continue; }
  } }
  d += uint(min(int((id ^ 2790181154u)), int(2517889772u)));
  a ^= uint(min(int((b ^ 814378613u)), int(array[d & 3])));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
