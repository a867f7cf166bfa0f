cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (a & 16u);
  v = (-(uniforms[3].z | uniforms[2].z));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    a = (b & (c / (a | 1)));
    [branch] if ((((uniforms[3].z >> (2949652274u & 31)) ^ (a & 274993900u)) & 1) == 0) {
      a += ((c ^ 2118754602u) & array[b & 3]);
      [branch] if (((c < a ? a : c) & 3) != (d & 3)) { break; }
      [branch] if (int(max(u, a)) >= int((id - 3170269021u))) { continue; }
      [branch] if ((max(i0, i0) & 3) != (i0 & 3)) { break; }
    } else {
      b += b;
      array[min(id, 65u) & 3] = ((i0 % (a | 2)) << ((d * b) & 31));
      d = (d % (typed[a & 63] | 2));
      [branch] if ((a % (uniforms[0].z | 2)) < (i0 / (1121686085u | 1))) {
        b = (~(c / (c | 1)));
        u ^= min(max(u, uniforms[3].z), 255u);
        c += array[uniforms[id & 3].w & 3];
        [branch] if (((uint(int(u) >> (i0 & 31)) ^ (u * i0)) & 1) == 0) { break; }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch ((c % (d | 2)) & 7) {
      case 2: {
        v ^= (reversebits((i1 % (641u | 2))));
        break;
      }
      case 4: {
        d ^= ((firstbithigh(c)) | 641021046u);
        break;
      }
      default: {
        b += ((int(id) < int(b) ? i0 : c) >> (uint(int(b) >> (id & 31)) & 31));
        b += (~typed[c & 63]);
        break;
      }
      case 1: {
        d += uint(max(int((d + v)), int((id % (3005922457u | 2)))));
        break;
      }
      case 5: {
        [branch] if (i1 >= (reversebits(u))) { break; }
        break;
      }
      }
      [forcecase] switch ((c - b) & 7) {
      default:
      case 2:
      case 7: {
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
    } }
    array[(id % (65u | 2)) & 3] = (-i0);
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (max(i1, i1) < (v - u)) { v += i0; break; }
      [branch] if (int(min(id, 16777215u)) < int(d)) {
        [branch] if (((max(v, u) ^ (uniforms[0].z << (i0 & 31))) & 1) == 0) { a ^= (uint(max(int(id), int(2355415045u))) + 576040328u); break; }
        b += ((countbits(c)) ^ b);
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint old; InterlockedCompareExchange(slots[id], d, max(i1, 1367242288u), old); a ^= old; }
      } else {
        v += uint(min(int((uniforms[0].z ^ 2790181154u)), int(2517889772u)));
      }
      a ^= uint(min(int((b ^ 814378613u)), int(array[d & 3])));
      a = raw.Load((source[a % 42].w & 63) * 4);
    } }
    [branch] if (int((int(id) >= int(b) ? id : u)) >= int((id >> (31u & 31)))) { u ^= max((u >> (u & 31)), uint(min(int(u), int(65u)))); break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (uint(int(i0) >> (v & 31)) < (firstbithigh(i0))) { c ^= a; continue; }
  } }
  array[(a << (0u & 31)) & 3] = min((~a), (b >> (id & 31)));
  array[d & 3] = uint(max(int((reversebits(d))), int(2329967877u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
