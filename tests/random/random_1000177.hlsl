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
  [branch] if ((uniforms[1].z * uniforms[0].z) >= max(u, u)) {
    d ^= (uint(int(id) >> (u & 31)) + (uniforms[3].z * a));
    [branch] if (int((d % (b | 2))) >= int((firstbitlow(c)))) {
      [forcecase] switch ((a << (b & 31)) & 7) {
      case 1: {
        a ^= texels.Load(int3(texels.Load(int3(id & 7, id & 7, 0)).w & 7, c & 7, 0)).x;
        [branch] if ((((uint(abs(int(id)))) ^ (int(b) < int(id) ? b : d)) & 1) == 0) { d ^= c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        u ^= ((uniforms[v & 3].w & 3) != ((uniforms[2].z & u) & 3) ? uniforms[uniforms[0].z & 3].w : (v & uniforms[2].z));
        v = uniforms[3].z;
        break;
      }
      case 0: {
        c ^= ((b - 2u) << (((id & 7) < 4 ? uniforms[1].z : id) & 31));
        break;
      }
      case 7: {
        array[min(c, a) & 3] = ((b & 3) != ((a % (3521796353u | 2)) & 3) ? (id >> (d & 31)) : array[d & 3]);
        c ^= id;
        break;
      }
      case 5: {
        b ^= uniforms[id & 3].w;
        break;
      }
      }
      u ^= ((v >> (2147483647u & 31)) % (u | 2));
      [branch] if ((((u << (2147483647u & 31)) ^ v) & 1) == 0) {
        c ^= min(u, (d >= id ? c : c));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v += v;
        u += uint(int(image.SampleLevel(nearest, (float2((int(v) >= int(i0) ? u : uniforms[2].z) & 7, (v / (v | 1)) & 7) + 0.5) / 8.0, 0).w));
      } }
      v = uniforms[uniforms[v & 3].w & 3].w;
      u += ((((firstbithigh(uniforms[1].z)) ^ texels.Load(int3(v & 7, uniforms[1].z & 7, 0)).y) & 1) == 0 ? (uniforms[0].z >= uniforms[0].z ? v : u) : (uniforms[2].z - u));
      b ^= ((((v ^ b) & 1) == 0 ? id : c) % (a | 2));
    }
  } else {
    v ^= uniforms[uniforms[0].z & 3].w;
    [branch] if ((((uniforms[1].z ^ v) & 1) == 0 ? u : u) >= (uint(abs(int(v))))) {
      c += uint(min(int((id & 715231796u)), int(0u)));
    } else {
      v ^= u;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b = (uniforms[b & 3].w + (a + d));
        { uint t = b; b = a; a = t; }
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= (uint(abs(int((d * 5u)))));
        [branch] if (int((u >= v ? u : uniforms[3].z)) >= int((i0 + u))) { a = texels.Load(int3((uniforms[2].z + 2u) & 7, id & 7, 0)).x; continue; }
        [branch] if ((id & 7) < 1) { break; }
      } }
    }
    a += (countbits(uint(int(image.SampleLevel(nearest, (float2(id & 7, c & 7) + 0.5) / 8.0, 0).z))));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += min(v, (u / (u | 1)));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      c ^= ((int(c) >= int(a) ? i1 : uniforms[2].z) + array[d & 3]);
      [forcecase] switch ((b & 65u) & 7) {
      case 3: {
        d = ((id % (u | 2)) << (b & 31));
        d = texels.Load(int3((b ^ id) & 7, (id + c) & 7, 0)).x;
        break;
      }
      default: {
        b += a;
        v ^= uniforms[i0 & 3].w;
        break;
      }
      case 1: {
        c ^= (d | uint(int(d) >> (id & 31)));
        v = uint(max(int(v), int((u | uniforms[1].z))));
        break;
      }
      }
      [branch] if (int((i0 + uniforms[2].z)) < int(uniforms[v & 3].w)) { v = (i0 + i0); continue; }
    } }
  } }
  b ^= min(v, 4294967280u);
  [branch] if ((id & 7) < 3) {
    [forcecase] switch (uint(min(int(v), int(uniforms[0].z))) & 7) {
    default: {
      [branch] if (int(id) < int((((a ^ d) & 1) == 0 ? v : uniforms[2].z))) {
        [branch] if (int(id) >= int(uint(min(int(a), int(id))))) { u = (uint(abs(int(uniforms[0].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= d;
        b ^= uint(min(int(array[v & 3]), int(4294967280u)));
        u += uint(max(int(uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z))), int((firstbithigh(v)))));
      }
      d = id;
      break;
    }
    case 3:
    case 2: {
      a ^= c;
      break;
    }
    case 6: {
      a ^= ((uniforms[0].z + d) >= (d >> (d & 31)) ? (((id ^ d) & 1) == 0 ? id : c) : (firstbithigh(uniforms[0].z)));
      d = d;
      break;
    }
    case 5: {
      c = array[b & 3];
      break;
    }
    case 7: {
      c ^= d;
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(a & 7, d & 7) + 0.5) / 8.0, 0).x))) < int((v & d))) {
        c = (uint(min(int(c), int(4154693827u))) & 3u);
        u = (firstbitlow((u & 641u)));
      }
      break;
    }
    }
    b += (((max(id, d) ^ (b | id)) & 1) == 0 ? max(d, 2559480181u) : a);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c ^= d;
      } }
      u = (-(i0 / (3227050937u | 1)));
    } }
  } else {
    { uint t = d; d = c; c = t; }
    v ^= v;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 35) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
