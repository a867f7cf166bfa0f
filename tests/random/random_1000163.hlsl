cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = ((v << (2957842780u & 31)) << ((reversebits(v)) & 31));
  c = ((a / (c | 1)) % (uint(min(int(a), int(1608358067u))) | 2));
  a = ((firstbithigh(a)) % ((b | d) | 2));
  a ^= (d >= (d / (529593762u | 1)) ? (u ^ id) : (c << (id & 31)));
  [branch] if ((b & 3) != ((c / (31u | 1)) & 3)) {
    b = ((a % (d | 2)) / (1043253127u | 1));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a = d;
    } }
    [branch] if (int(typed[id & 63]) < int((firstbithigh(c)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += (-(d < a ? u : b));
        a = a;
        [branch] if (int((i0 + 626952014u)) < int((i0 / (u | 1)))) { c = uint(min(int((c ^ 1u)), int(raw.Load((uniforms[1].z & 63) * 4)))); continue; }
      } }
    }
    b += ((id >> (2935744261u & 31)) / (c | 1));
  } else {
    c = (c / (2147483647u | 1));
  }
  c ^= uint(int((u < u ? a : a)) >> (a & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((id & 7) < 6) { u ^= ((u >> (i0 & 31)) ^ uint(max(int(i0), int(v)))); break; }
    [branch] if (int((uniforms[2].z | 7u)) < int(uint(max(int(v), int(1405779842u))))) {
      [branch] if ((uniforms[2].z >> (d & 31)) < (c + 872576088u)) { u ^= (reversebits((firstbitlow(i0)))); break; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        a ^= ((id + 1u) << ((i1 ^ a) & 31));
        [branch] if ((typed[b & 63] & 3) != ((v < c ? d : c) & 3)) { a ^= (raw.Load((c & 63) * 4) % (d | 2)); break; }
        c ^= ((((b | v) ^ uint(max(int(d), int(v)))) & 1) == 0 ? (u ^ 4294967280u) : array[c & 3]);
        v = (uint(abs(int(uint(min(int(uniforms[3].z), int(4180480136u)))))));
      } }
      b += ((id / (4152672333u | 1)) - 681966294u);
      [branch] if (int((uint(abs(int(c))))) < int((uint(abs(int(d)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  u += (uint(int(u) >> (3297816020u & 31)) - v);
  u ^= uniforms[1].z;
  a ^= (uint(min(int(uniforms[2].z), int(v))) - 2u);
  c ^= b;
  d += min((v * v), (int(b) >= int(id) ? b : d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
