cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(a) < int((id & 2748891401u))) { c ^= (uint(min(int(d), int(b))) / ((id - a) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((d ^ b) & 1) == 0 ? c : a) < (d ^ 3995279972u)) { { uint t = d; d = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(int(a) >> (v & 31))) >= int(c)) { c ^= (~a); break; }
    d ^= ((uint(abs(int(c)))) << (uniforms[2].z & 31));
    [branch] if ((b << (d & 31)) >= max(c, 528802522u)) { c = (d | (b >> (1019908938u & 31))); continue; }
  } }
  [branch] if ((id & 7) < 5) {
    d ^= (a / (id | 1));
    array[uint(min(int(id), int(uniforms[2].z))) & 3] = min(array[b & 3], (v << (65535u & 31)));
    v ^= uniforms[0].z;
    { uint t = b; b = d; d = t; }
  } else {
    c = u;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((a | 2427577623u) & 7) {
      case 1: {
        array[(a | b) & 3] = b;
        break;
      }
      default: {
        [branch] if (int((uniforms[3].z + i0)) >= int(v)) { a += id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        { uint t = b; b = c; c = t; }
        b ^= ((firstbithigh(i0)) % ((id << (1538184379u & 31)) | 2));
        break;
      }
      case 7: {
        [branch] if ((((reversebits(u)) ^ (uniforms[2].z / (v | 1))) & 1) == 0) { break; }
        { uint t = a; a = c; c = t; }
        break;
      }
      case 5: {
        c ^= uniforms[3].z;
        break;
      }
      }
      [branch] if ((id >> (b & 31)) >= (d % (a | 2))) { array[(b / (1563490474u | 1)) & 3] = c; continue; }
      [branch] if (int((firstbithigh(b))) >= int(uniforms[3].z)) { continue; }
      [branch] if (int(uint(max(int(v), int(641u)))) >= int((int(id) >= int(uniforms[3].z) ? u : id))) {
        d ^= uniforms[1].z;
        [branch] if ((((c ^ b) ^ u) & 1) == 0) { continue; }
        v += uniforms[2].z;
        [branch] if (uint(int(u) >> (u & 31)) >= (u < i0 ? u : v)) { a += ((d % (3u | 2)) >= uint(min(int(c), int(b))) ? v : min(a, 3709073754u)); continue; }
      }
    } }
    v ^= ((u * uniforms[3].z) % (((uniforms[0].z & 3) != (uniforms[2].z & 3) ? uniforms[0].z : uniforms[1].z) | 2));
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    c = array[uint(min(int(c), int(u))) & 3];
  } }
  { uint t = a; a = c; c = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
