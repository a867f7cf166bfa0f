cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((d >> (v & 31)) & 3) != ((a * 2u) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      c ^= (uint(max(int(d), int(a))) | d);
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[(c << (b & 31)) & 3] = ((b + a) + (id | 354406718u));
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((i0 >> (3u & 31)) >= (d ^ 1083531951u)) { break; }
      } }
      [branch] if (int(typed[uniforms[2].z & 63]) >= int(uniforms[uniforms[3].z & 3].w)) { continue; }
    } }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((v ^ (c % (3128615215u | 2))) & 1) == 0) { b += (firstbitlow((b | 242449270u))); break; }
      [branch] if (int((v ^ v)) >= int((v >> (3477652816u & 31)))) { v ^= ((v >= v ? uniforms[3].z : i0) - (uniforms[1].z & 3815455877u)); continue; }
      [forcecase] switch ((a % (b | 2)) & 7) {
      default: {
        a += max((id * a), (a + c));
        [branch] if (uint(max(int(i0), int(i0))) < i0) { { uint t = c; c = b; b = t; } break; }
        break;
      }
      case 3: {
        b += ((uint(abs(int(d)))) + c);
        v ^= ((firstbitlow(i0)) - (v | 2247407638u));
        break;
      }
      case 7:
      case 6: {
        v += (-uint(max(int(u), int(u))));
        [branch] if (max(b, id) >= (id / (i0 | 1))) { v = v; break; }
        break;
      }
      case 1: {
        c += uniforms[min(c, c) & 3].w;
        break;
      }
      }
    } }
    v ^= ((u - uniforms[0].z) << ((firstbitlow(u)) & 31));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int((i0 / (i0 | 1))) < int((i0 & u))) {
        { uint t = a; a = b; b = t; }
        u = (countbits((uint(abs(int(i0))))));
      } else {
        v = ((uniforms[2].z ^ v) / ((v / (i0 | 1)) | 1));
      }
      [branch] if (min(v, uniforms[2].z) >= (uniforms[1].z & 255u)) { c = (int((c >> (c & 31))) >= int(d) ? ((b & 3) != (b & 3) ? a : d) : (id & c)); continue; }
    } }
  }
  u += (uint(int(v) >> (1152483514u & 31)) << (64u & 31));
  [branch] if ((c & 3) != (uint(int(id) >> (2147483648u & 31)) & 3)) { c ^= (reversebits((uniforms[1].z | c))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= uint(max(int((id & a)), int(uint(min(int(a), int(c))))));
  v ^= ((uniforms[2].z ^ v) << ((u + u) & 31));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(array[a & 3]) < int((b % (1947228749u | 2)))) {
      [branch] if (c >= (b * v)) { continue; }
      { uint t = d; d = a; a = t; }
    } else {
      v = uint(min(int((uniforms[2].z << (v & 31))), int((uniforms[2].z - v))));
    }
    d += uint(min(int((firstbithigh(b))), int(65535u)));
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { uint t = c; c = a; a = t; }
      [branch] if ((((id & 7) < 3 ? a : c) & 3) != ((firstbitlow(b)) & 3)) {
        b ^= (firstbithigh((((d ^ b) & 1) == 0 ? a : id)));
      }
      v += ((v / (255u | 1)) & (i0 << (357257649u & 31)));
    } }
    [branch] if (int((v >> (116181723u & 31))) < int((firstbithigh(uniforms[0].z)))) {
      [branch] if (int(uniforms[0].z) < int((u + uniforms[0].z))) {
        c = array[uint(max(int(c), int(c))) & 3];
      } else {
        { uint t = a; a = c; c = t; }
        d += source[(id << (d & 31)) % 42].x;
        b ^= uint(min(int(c), int(32u)));
        b += id;
      }
    }
  } }
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 31) % 42];
  result[id] = r;
}
