cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += max((((c ^ a) & 1) == 0 ? uniforms[1].z : c), (c + b));
  u = u;
  d = v;
  v = uint(int(image.SampleLevel(nearest, (float2((firstbitlow(uniforms[0].z)) & 7, uniforms[uniforms[1].z & 3].w & 7) + 0.5) / 8.0, 0).y));
  [branch] if (int(uint(int(uniforms[0].z) >> (u & 31))) >= int((v << (4294967295u & 31)))) {
    [forcecase] switch ((uniforms[3].z >= v ? u : v) & 7) {
    case 1:
    case 0: {
      [branch] if (int(v) >= int(uniforms[u & 3].w)) {
        array[(b | d) & 3] = (uint(min(int(d), int(uniforms[0].z))) | 64u);
      } else {
        u += uint(int(image.SampleLevel(nearest, (float2((((u ^ uniforms[2].z) & 1) == 0 ? v : v) & 7, (uniforms[0].z / (u | 1)) & 7) + 0.5) / 8.0, 0).w));
      }
      break;
    }
    default: {
      c += (array[c & 3] % (4294967280u | 2));
      break;
    }
    case 3: {
      [forcecase] switch ((d | 3038459920u) & 7) {
      case 6: {
        array[min(v, 1u) & 3] = (firstbitlow((d + 3518419866u)));
        break;
      }
      case 2:
      case 4: {
        c ^= uniforms[uint(int(id) >> (a & 31)) & 3].w;
        c = b;
        break;
      }
      case 5: {
        array[max(u, c) & 3] = array[uint(min(int(id), int(u))) & 3];
        break;
      }
      default: {
        array[(~b) & 3] = (min(a, 2147483647u) << (2266209357u & 31));
        { uint t = b; b = d; d = t; }
        break;
      }
      case 0: {
        v += uint(int(image.SampleLevel(nearest, (float2((int(uniforms[2].z) < int(uniforms[3].z) ? u : v) & 7, (v % (uniforms[0].z | 2)) & 7) + 0.5) / 8.0, 0).x));
        { uint t = b; b = c; c = t; }
        break;
      }
      }
      c ^= c;
      break;
    }
    case 2: {
      [branch] if ((-id) >= uint(int(image.SampleLevel(nearest, (float2(v & 7, b & 7) + 0.5) / 8.0, 0).z))) { c = (uint(int(id) >> (v & 31)) / (4201146993u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += (uint(min(int(a), int(id))) - uint(min(int(uniforms[0].z), int(b))));
      break;
    }
    }
    [forcecase] switch (array[d & 3] & 7) {
    case 2:
    case 4:
    case 5: {
      b = ((countbits(d)) << ((d % (d | 2)) & 31));
      v = ((u + 1934299458u) | 4089788947u);
      break;
    }
    case 1: {
      b ^= uint(int(max(id, u)) >> (975978014u & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(firstbithigh(c)) & 3] = max((c - i0), (id ^ id));
      } }
      break;
    }
    default: {
      v ^= uint(min(int((uniforms[1].z % (v | 2))), int(v)));
      [forcecase] switch ((firstbitlow(uniforms[0].z)) & 7) {
      case 6: {
        a ^= ((c + 641u) + min(b, 1623402203u));
        break;
      }
      case 7: {
        array[(uniforms[1].z ^ 3481906030u) & 3] = c;
        b += uint(min(int((a >> (a & 31))), int((reversebits(b)))));
        break;
      }
      case 3: {
        b ^= ((u >> (a & 31)) ^ 3873932394u);
        break;
      }
      default: {
        [branch] if (int((d | b)) >= int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= ((countbits(v)) * uint(min(int(u), int(uniforms[1].z))));
        break;
      }
      }
      break;
    }
    }
    v ^= ((int(u) < int(v) ? u : uniforms[2].z) + uniforms[1].z);
    b += uint(max(int((d * b)), int((reversebits(uniforms[0].z)))));
  }
  v = ((firstbitlow(u)) ^ 31u);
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
  r.w += exchange[(id + 36) % 42];
  result[id] = r;
}
