cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((uniforms[2].z | 2116460836u)) >= int((v ^ b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v ^= (uint(int(uniforms[3].z) >> (uniforms[1].z & 31)) % (uniforms[u & 3].w | 2));
  a += ((id & 7) < 5 ? (a ^ a) : (c ^ id));
  [branch] if (int((a % (1268267766u | 2))) < int((id + c))) {
    [branch] if ((((countbits(u)) ^ uniforms[u & 3].w) & 1) == 0) {
      [branch] if (int((id - d)) >= int((b + a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((v * v)) < int((u << (uniforms[0].z & 31)))) {
        v ^= (((uniforms[2].z ^ 1433521004u) & 3) != ((u * u) & 3) ? (firstbithigh(v)) : u);
        d ^= uint(max(int((reversebits(a))), int(1525895268u)));
      } else {
        { uint t = a; a = c; c = t; }
        v ^= uniforms[2].z;
      }
    } else {
      u += uniforms[3].z;
    }
  }
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
