cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= uint(int(v) >> ((v >> (16777215u & 31)) & 31));
  [branch] if ((((uint(abs(int(v)))) ^ uniforms[v & 3].w) & 1) == 0) { d = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d += ((firstbitlow(id)) >> (uint(min(int(b), int(b))) & 31));
  u = (int((v % (v | 2))) < int(min(uniforms[2].z, 0u)) ? min(uniforms[2].z, 3998805178u) : (uniforms[3].z / (uniforms[0].z | 1)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += v;
    [branch] if ((id & 7) < 4) { break; }
    array[raw.Load((c & 63) * 4) & 3] = uint(max(int(b), int(3918118491u)));
    [branch] if (int(uint(max(int(a), int(id)))) < int((v | 2901564195u))) { u += i0; continue; }
  } }
  array[(id & id) & 3] = (min(c, b) % (uniforms[0].z | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
