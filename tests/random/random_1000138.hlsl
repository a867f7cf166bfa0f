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
  { precise uint t = uint(int((c % (c | 2))) >> (3269465902u & 31)); a ^= t; }
  [branch] if (uniforms[d & 3].w < (id << (v & 31))) {
    c += (~uint(min(int(id), int(d))));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((uniforms[b & 3].w ^ max(b, 64u)) & 1) == 0) { { uint t = c; c = b; b = t; } continue; }
      [branch] if (uniforms[u & 3].w >= v) { { precise uint t = ((uniforms[1].z / (d | 1)) / (65535u | 1)); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((-id) < (b + id)) {
        array[uint(min(int(a), int(a))) & 3] = (uint(int(uniforms[2].z) >> (id & 31)) << (array[c & 3] & 31));
      }
      [forcecase] switch ((firstbitlow(d)) & 7) {
      case 4: {
        c += uint(int((b + v)) >> ((u & c) & 31));
        break;
      }
      default: {
        d ^= (~(b >> (487745185u & 31)));
        break;
      }
      case 5: {
        d += (array[b & 3] * 335474429u);
        break;
      }
      }
    } }
    array[uint(int(a) >> (c & 31)) & 3] = (reversebits((v | a)));
    b += texels.Load(int3((id * id) & 7, b & 7, 0)).w;
  }
  [branch] if ((~uniforms[3].z) >= u) {
    a += ((int(c) < int(a) ? id : d) / ((b / (b | 1)) | 1));
    { precise uint t = (int(uint(min(int(v), int(b)))) >= int((id - 3432290397u)) ? (d & u) : a); c ^= t; }
    [forcecase] switch ((uniforms[3].z & a) & 7) {
    case 4: {
      { precise uint t = ((u ^ id) | (id / (a | 1))); d ^= t; }
      [forcecase] switch (u & 7) {
      case 5: {
        a += uint(int(min(uniforms[2].z, id)) >> ((a / (d | 1)) & 31));
        break;
      }
      case 6: {
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        b ^= c;
        [branch] if ((texels.Load(int3(v & 7, uniforms[0].z & 7, 0)).w & 3) != ((uniforms[3].z % (v | 2)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        b ^= (uint(max(int(d), int(c))) + 4294967295u);
        { precise uint t = (b * uniforms[d & 3].w); c ^= t; }
        break;
      }
      case 3: {
        u += ((uniforms[2].z & 3) != (u & 3) ? uniforms[3].z : (u >> (u & 31)));
        break;
      }
      }
      break;
    }
    default: {
      [branch] if (uint(max(int(uniforms[2].z), int(u))) >= (v + v)) {
        b += array[(b + 0u) & 3];
        { precise uint t = a; d += t; }
        [branch] if (int(((id & 7) < 2 ? id : d)) < int(b)) { c = (u & b); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = b;
      } else {
        d = max((~c), 4294967295u);
        b = array[(id - id) & 3];
        [branch] if (((uint(int(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).x)) ^ (-u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += (d + 64u);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b = ((b >> (2167189070u & 31)) < array[c & 3] ? c : (b % (2u | 2)));
      } }
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = (min(d, 867796615u) ^ (d << (d & 31))); c = t; }
        c += (~max(id, b));
        d += max((((id ^ a) & 1) == 0 ? c : a), 4034340936u);
      } }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += a;
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = uint(min(int(id), int(2u)));
      } }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = (uint(int(image.SampleLevel(nearest, (float2(a & 7, c & 7) + 0.5) / 8.0, 0).x)) >= (uniforms[1].z % (c | 2)) ? (b ^ a) : (id % (1425534253u | 2))); a += t; }
      } }
      break;
    }
    case 5: {
      { uint t = b; b = c; c = t; }
      break;
    }
    }
    [branch] if (int((firstbithigh(u))) >= int(v)) { d ^= (array[a & 3] - (~d)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  d ^= ((uint(max(int(v), int(800518887u))) & 3) != (uint(min(int(id), int(d))) & 3) ? (a >> (4294967280u & 31)) : (c << (c & 31)));
  { precise uint t = c; a += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 34) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
