// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if (uint(int(i2) >> (4294967295u & 31)) >= (i1 ^ 7u)) { continue; }
      } }
      [branch] if ((((v / (3383495419u | 1)) ^ (-i1)) & 1) == 0) {
        [branch] if ((uint(max(int(u), int(3665775470u))) & 3) != ((u < i1 ? u : i1) & 3)) { continue; }
        v = ((uniforms[1].z + i1) & (int(uniforms[2].z) < int(uniforms[2].z) ? u : uniforms[1].z));
        [branch] if ((((int(a) < int(d) ? b : i0) ^ uint(int(image.SampleLevel(nearest, (float2(id & 7, v & 7) + 0.5) / 8.0, 0).z))) & 1) == 0) { continue; }
        v ^= (texels.Load(int3(i1 & 7, u & 7, 0)).y << (1196678480u & 31));
      } else {
        array[d & 3] = (v * (id - c));
        c ^= ((b < id ? b : d) << ((c << (b & 31)) & 31));
      }
    } }
    a ^= ((i0 & b) + (v + a));
    [branch] if ((d * a) < (c + b)) {
      u = ((uniforms[2].z >> (uniforms[1].z & 31)) / ((-v) | 1));
      [branch] if ((i0 ^ i0) < (i0 / (1421152321u | 1))) { break; }
      u ^= v;
      u = i0;
    } else {
      [branch] if ((id & 7) < 1) {
        { uint t = c; c = a; a = t; }
        array[(v >> (id & 31)) & 3] = (~d);
        a ^= (id / ((c - id) | 1));
        a ^= (((id & 7) < 6 ? d : c) % (1232435970u | 2));
      } else {
        [branch] if ((id / (303637684u | 1)) < uniforms[v & 3].w) { break; }
        [branch] if (uint(int(i0) >> (v & 31)) >= (u ^ 2230313235u)) { break; }
        [branch] if (((c ^ d) & 3) != ((countbits(b)) & 3)) { break; }
        [branch] if (((id ^ (a >= c ? c : id)) & 1) == 0) { break; }
      }
    }
    [branch] if (int((-i0)) < int((a >> (31u & 31)))) { u += uint(min(int(i0), int(610562892u))); break; }
  } }
  [branch] if ((id & 7) < 6) {
    [forcecase] switch ((firstbithigh(b)) & 7) {
    case 2:
    case 3: {
      a ^= uniforms[(a * 65u) & 3].w;
      break;
    }
    case 0:
    case 1: {
      d += array[(u < a ? uniforms[3].z : c) & 3];
      array[array[b & 3] & 3] = min((v | d), (uniforms[0].z % (7u | 2)));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((d & 3) != (min(c, c) & 3)) { continue; }
      [branch] if (a >= c) { v += (u + 1828207359u); break; }
      [branch] if ((c + id) >= id) {
        { uint t = c; c = b; b = t; }
        v ^= ((uniforms[1].z + uniforms[3].z) - uniforms[3].z);
        [branch] if (((c ^ max(u, a)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((uniforms[3].z | 1u) * 4294967295u);
      } else {
        b += ((c - u) / (uint(min(int(a), int(3268031226u))) | 1));
      }
      [branch] if (int((firstbitlow(id))) < int((uint(abs(int(id)))))) {
        [branch] if (((id ^ (c / (64u | 1))) & 1) == 0) { continue; }
      } else {
        b = i0;
      }
    } }
    [branch] if (u < (v << (v & 31))) {
      v ^= uint(min(int(v), int((~u))));
      b = (uint(max(int(id), int(id))) + (uint(abs(int(c)))));
      [forcecase] switch ((int(u) >= int(v) ? v : v) & 7) {
      case 1: {
        a = c;
        array[(c + 16u) & 3] = (uint(int(d) >> (3899019951u & 31)) * uint(min(int(c), int(4235457887u))));
        break;
      }
      case 3: {
        c = ((id & 7) < 6 ? (v << (989703798u & 31)) : (~uniforms[2].z));
        { uint t = d; d = a; a = t; }
        break;
      }
      default: {
        v += ((((uint(abs(int(v)))) ^ ((u & 3) != (v & 3) ? uniforms[1].z : v)) & 1) == 0 ? (v * 3u) : (firstbitlow(v)));
        break;
      }
      case 5: {
        u = (v % (1164096647u | 2));
        b += uint(max(int(max(id, uniforms[0].z)), int(max(c, b))));
        break;
      }
      case 2: {
        v = uniforms[(firstbithigh(u)) & 3].w;
        break;
      }
      }
    } else {
      v += ((u / (v | 1)) + uint(min(int(u), int(u))));
      [branch] if ((d - 3598229529u) < texels.Load(int3(c & 7, a & 7, 0)).z) { a += min(uniforms[1].z, 2325902764u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a ^= min(d, (a - b));
    }
    { uint t = a; a = b; b = t; }
  } else {
    d += a;
    [forcecase] switch ((int(b) < int(b) ? b : uniforms[3].z) & 7) {
    default: {
      d = id;
      u ^= ((v >> (31u & 31)) / ((uniforms[0].z % (590442658u | 2)) | 1));
      break;
    }
    case 6: {
      [branch] if ((((-v) ^ (id | 641u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a ^= (texels.Load(int3(id & 7, d & 7, 0)).x | 962255818u);
      break;
    }
    case 0: {
      [branch] if (int(uint(int(a) >> (2781397925u & 31))) < int(d)) {
        u ^= (u & (uniforms[3].z ^ 31u));
        d = (uint(int(u) >> (a & 31)) & a);
        { uint t = d; d = b; b = t; }
        b += ((a & d) | max(c, d));
      }
      v ^= uniforms[0].z;
      break;
    }
    case 5: {
      u = v;
      [forcecase] switch (uint(max(int(v), int(uniforms[2].z))) & 7) {
      case 1: {
        v += (uniforms[3].z < ((v & 3) != (uniforms[2].z & 3) ? v : v) ? (uniforms[3].z * 5u) : (((v ^ uniforms[2].z) & 1) == 0 ? v : u));
        v = uniforms[u & 3].w;
        break;
      }
      case 4: {
        a += (uniforms[uniforms[2].z & 3].w & (a / (32u | 1)));
        break;
      }
      case 7: {
        u += uniforms[2].z;
        break;
      }
      case 5: {
        [branch] if (int(uniforms[2].z) >= int(uniforms[1].z)) { a ^= ((d | a) >> (5u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= u;
        break;
      }
      default: {
        c ^= uint(max(int((d | 754759495u)), int((int(d) >= int(b) ? b : b))));
        v += (reversebits((int(uniforms[2].z) >= int(uniforms[1].z) ? u : v)));
        break;
      }
      case 3: {
        v += ((v & u) >> (uint(min(int(u), int(1115477949u))) & 31));
        v += (firstbithigh((countbits(uniforms[2].z))));
        break;
      }
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (id & 7) {
      default: {
        d = uint(int((a % (a | 2))) >> ((id - uniforms[3].z) & 31));
        break;
      }
      case 0: {
        [branch] if ((-uniforms[3].z) >= uint(max(int(u), int(2777284642u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6:
      case 2: {
        d = ((c * 31u) % (5u | 2));
        break;
      }
      case 4:
      case 1: {
        u ^= uint(int((uniforms[3].z / (u | 1))) >> (uint(min(int(i0), int(4294967280u))) & 31));
        c = (uniforms[a & 3].w % (31u | 2));
        break;
      }
      }
      { uint t = a; a = b; b = t; }
    } }
  }
  { uint t = b; b = c; c = t; }
  v = (uint(abs(int(uniforms[3].z))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
