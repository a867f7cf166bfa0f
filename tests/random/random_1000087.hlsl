cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= u;
  a += b;
  v ^= ((int(u) >= int(u) ? uniforms[1].z : uniforms[2].z) - 1071256490u);
  c += (firstbithigh((b + v)));
  u = uint(min(int(uniforms[2].z), int(3822546899u)));
  c += array[uniforms[3].z & 3];
  [branch] if (int(a) < int(uniforms[c & 3].w)) {
    u += ((v - v) - (uniforms[0].z | u));
    c += (a ^ c);
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a = (firstbithigh(max(a, 5u)));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= ((d / (2302090578u | 1)) >> (2623438205u & 31));
  a ^= (b & 3198730600u);
  d += ((reversebits(c)) < (c / (c | 1)) ? uniforms[c & 3].w : (firstbithigh(u)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u ^= ((u % (980582328u | 2)) % (raw.Load((i0 & 63) * 4) | 2));
    c ^= (((c ^ a) & 1) == 0 ? id : (countbits(a)));
    [branch] if ((id & 7) < 4) { continue; }
  } }
  [branch] if ((uint(abs(int(a)))) < d) {
    a += c;
  }
  [branch] if (int((v << (uniforms[2].z & 31))) < int((reversebits(uniforms[0].z)))) {
    b ^= ((firstbithigh(b)) % (uint(max(int(b), int(a))) | 2));
    d = ((d >> (1106745166u & 31)) * min(a, 3510490551u));
    v ^= source[(v % (u | 2)) % 42].z;
  }
  [branch] if ((id & 7) < 2) {
    d = typed[(v + 2147483647u) & 63];
    [branch] if (((c & b) & 3) != (uniforms[c & 3].w & 3)) {
      c ^= ((c ^ u) | (b / (3454272801u | 1)));
    }
    b += max(b, 394937559u);
  } else {
    a ^= ((int(b) >= int(a) ? id : uniforms[2].z) * (d / (id | 1)));
    c ^= max(array[b & 3], b);
  }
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
