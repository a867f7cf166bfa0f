cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[array[d & 3] & 3] = max(d, d);
  a += ((d ^ d) ^ uint(int(b) >> (c & 31)));
  [branch] if ((((a ^ c) ^ (a + uniforms[2].z)) & 1) == 0) {
    c ^= (c % (id | 2));
    v ^= (uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).y)) < uniforms[v & 3].w ? (uniforms[2].z & uniforms[3].z) : uniforms[uniforms[1].z & 3].w);
    { uint t = a; a = c; c = t; }
    d = (max(c, 3u) - (id >> (3525193505u & 31)));
  } else {
    u += (countbits((uniforms[2].z * u)));
    u ^= u;
    [branch] if ((d / (65u | 1)) < (-c)) {
      [forcecase] switch (id & 7) {
      default: {
        c += uint(min(int(a), int((firstbithigh(id)))));
        v = ((v << (1983612873u & 31)) >> (32u & 31));
        break;
      }
      case 3: {
        b ^= max((uniforms[3].z << (3033390194u & 31)), a);
        break;
      }
      case 5: {
        array[(b - v) & 3] = max((id ^ c), ((id & 7) < 2 ? b : a));
        v = (uniforms[0].z * 2912015183u);
        break;
      }
      case 7: {
        u += v;
        array[max(id, d) & 3] = ((id + 0u) & 1042878521u);
        break;
      }
      }
      a = ((firstbitlow(id)) >> (a & 31));
      [branch] if (int((a / (a | 1))) < int(typed[d & 63])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      c ^= (b >> (c & 31));
      [branch] if ((id & 7) < 4) {
        c += (b >> ((b / (d | 1)) & 31));
        v = uint(int((v & v)) >> (min(v, 3880101845u) & 31));
        u ^= uniforms[min(uniforms[3].z, v) & 3].w;
      }
    }
    a ^= max(uint(int(uniforms[3].z) >> (5u & 31)), u);
  }
  d += c;
  [forcecase] switch (u & 7) {
  case 0: {
    d = ((u << (65535u & 31)) / ((-id) | 1));
    break;
  }
  default: {
    c += (-(~a));
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { uint t = c; c = a; a = t; }
      u += (source[i0 % 42].x % (0u | 2));
      v ^= source[(firstbithigh(u)) % 42].y;
    } }
    b = id;
    break;
  }
  case 7: {
    v += (u - uniforms[uniforms[3].z & 3].w);
    break;
  }
  case 4: {
    v ^= uint(int((reversebits(uniforms[0].z))) >> (255u & 31));
    break;
  }
  }
  b += ((-id) + min(a, 0u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 35) % 42];
  result[id] = r;
}
