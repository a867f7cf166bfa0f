cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (typed[u & 63] >= max(uniforms[1].z, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (((v & 3) != (d & 3) ? id : id) < id) { break; }
    { uint t = a; a = c; c = t; }
  } }
  c += (array[c & 3] >= (c * 5u) ? (reversebits(id)) : (firstbithigh(c)));
  [branch] if (int((~v)) < int(uint(min(int(u), int(3382172589u))))) {
    [forcecase] switch (uint(int(v) >> (u & 31)) & 7) {
    case 1: {
      c ^= (uint(min(int(d), int(7u))) << (id & 31));
      break;
    }
    case 2: {
      [branch] if ((((countbits(id)) ^ c) & 1) == 0) {
        d ^= uint(int((-d)) >> (32u & 31));
      } else {
        u = ((v * 3128965686u) >= (uniforms[1].z << (v & 31)) ? (uniforms[0].z >> (v & 31)) : uint(int(u) >> (31u & 31)));
      }
      break;
    }
    default: {
      a += (firstbitlow(id));
      break;
    }
    case 7:
    case 4: {
      [branch] if ((((c % (c | 2)) ^ a) & 1) == 0) {
        a ^= (array[v & 3] % ((b * a) | 2));
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b += ((int(a) >= int(id) ? a : b) % (uint(max(int(id), int(id))) | 2));
        d ^= uint(int(id) >> (2u & 31));
      } }
      break;
    }
    }
  }
  v ^= uint(max(int((firstbithigh(v))), int(3028994858u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += (typed[u & 63] >> (3571849501u & 31));
  array[(c / (b | 1)) & 3] = raw.Load((id & 63) * 4);
  [branch] if ((((a < c ? d : id) ^ c) & 1) == 0) {
    a = a;
  }
  [branch] if (c < (reversebits(b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
