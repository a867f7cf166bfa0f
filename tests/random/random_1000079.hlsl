cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((d >> (648149477u & 31)) ^ min(uniforms[1].z, d)); c += t; }
  [forcecase] switch (uniforms[1].z & 7) {
  case 3:
  default: {
    d ^= id;
    b = ((int(uniforms[1].z) < int(d) ? c : id) ^ uint(min(int(c), int(a))));
    break;
  }
  case 7:
  case 2:
  case 6: {
    { precise uint t = (((d & 5u) & 3) != (array[d & 3] & 3) ? d : b); d ^= t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((uint(abs(int(c)))) < c) { array[uint(int(id) >> (id & 31)) & 3] = ((firstbitlow(v)) & d); break; }
    } }
    break;
  }
  case 0: {
    a += ((id & 7) < 2 ? array[b & 3] : (a >> (uniforms[2].z & 31)));
    [branch] if ((u + uniforms[3].z) < raw.Load((v & 63) * 4)) {
      [branch] if ((uint(min(int(uniforms[1].z), int(4211860288u))) & 3) != ((uniforms[2].z & 31u) & 3)) {
        { uint t = b; b = d; d = t; }
        a += (int(uniforms[id & 3].w) < int((c << (c & 31))) ? (-v) : (a >> (4042390483u & 31)));
      }
      { precise uint t = (uint(int(v) >> (a & 31)) % ((b ^ c) | 2)); c = t; }
    } else {
      a += uint(int(uint(min(int(a), int(c)))) >> (uniforms[3].z & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = c; c = t; }
        { precise uint t = (d + (id ^ c)); a ^= t; }
      } }
      d += ((firstbithigh(uniforms[2].z)) >> (source[d % 42].w & 31));
    }
    break;
  }
  }
  [branch] if ((((uniforms[3].z >> (uniforms[0].z & 31)) ^ (v & u)) & 1) == 0) {
    a = (((array[c & 3] ^ uint(max(int(a), int(c)))) & 1) == 0 ? (c ^ u) : uint(min(int(id), int(d))));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (uint(min(int(c), int(3119815639u))) < uint(int(c) >> (d & 31))) { d = i0; continue; }
    } }
    b ^= typed[(c < a ? u : b) & 63];
  } else {
    { precise uint t = ((a - 1788699896u) | (a - 4294967295u)); c += t; }
    { precise uint t = c; d ^= t; }
    [branch] if ((((a / (b | 1)) ^ (~c)) & 1) == 0) { { precise uint t = (reversebits(asuint(clamp((float(b & 0xFFFF) * 0.25), -1e30, 1e30)))); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((uniforms[2].z / (641u | 1)) & 7) {
    case 2:
    case 0:
    default: {
      [branch] if ((b + d) >= uniforms[id & 3].w) {
        { precise uint t = c; c += t; }
      } else {
        u ^= ((uniforms[3].z | 3083037823u) * (v - v));
      }
      { precise uint t = ((firstbithigh(id)) * 4019765849u); a = t; }
      break;
    }
    }
  }
  a ^= ((c & 3928636124u) + 2989500711u);
  { precise uint t = d; a += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= min(a, (id >> (16777215u & 31)));
  u += (((uint(int(u) >> (7u & 31)) ^ uniforms[2].z) & 1) == 0 ? (uniforms[0].z ^ u) : u);
  { precise uint t = d; b += t; }
  [branch] if (((((id & 7) < 1 ? id : c) ^ min(c, d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = ((v % (3523065704u | 2)) & (firstbitlow(v))); a += t; }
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
