// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((int(d) < int(c) ? id : id) & 7) {
  case 5: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[uint(min(int(id), int(a))) & 3] = uniforms[(b + c) & 3].w;
    } }
    [branch] if (b < (b % (3763122053u | 2))) {
      v = (~uint(min(int(u), int(16u))));
      v ^= (uint(abs(int(max(v, v)))));
      d ^= ((uniforms[3].z % (1484059668u | 2)) * 1993076961u);
    } else {
      a += ((uniforms[3].z - a) * b);
      u += (uniforms[uniforms[0].z & 3].w < uint(int(v) >> (u & 31)) ? uniforms[v & 3].w : u);
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[d & 3] = uniforms[2].z;
      } }
      c += ((id & 7) < 4 ? (int(b) < int(d) ? b : id) : c);
    }
    break;
  }
  case 2: {
    d += ((((u ^ a) ^ v) & 1) == 0 ? (c ^ b) : d);
    [branch] if (int(b) >= int(source[d % 42].y)) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d ^= (array[v & 3] % (max(a, uniforms[2].z) | 2));
        u = uniforms[u & 3].w;
      } }
      a = (-(uniforms[2].z / (c | 1)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c < a ? d : id) < uint(max(int(c), int(968432864u)))) { array[id & 3] = uint(max(int((d - a)), int((i0 / (id | 1))))); continue; }
        d += v;
        b = b;
        v += uint(int((firstbitlow(u))) >> (uniforms[v & 3].w & 31));
      } }
      { uint t = a; a = c; c = t; }
    }
    break;
  }
  case 1:
  case 3: {
    b = ((id & 7) < 6 ? (-b) : (c % (uniforms[0].z | 2)));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [forcecase] switch (uint(int(d) >> (1702273991u & 31)) & 7) {
      case 4: {
        d ^= v;
        u ^= uniforms[(v * i0) & 3].w;
        break;
      }
      case 2: {
        v = v;
        break;
      }
      default: {
        u += uniforms[(u & 1u) & 3].w;
        break;
      }
      case 1:
      case 5: {
        a = (b / (5u | 1));
        [branch] if ((id & 7) < 3) { break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((b & 3) != ((id & id) & 3)) { break; }
        [branch] if ((b << (d & 31)) < d) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    break;
  }
  }
  array[array[a & 3] & 3] = (uint(max(int(a), int(1832534531u))) % ((c * c) | 2));
  a = (firstbithigh((~id)));
  b = (uniforms[id & 3].w & uint(int(id) >> (487238356u & 31)));
  [branch] if ((texels.Load(int3(d & 7, a & 7, 0)).w & 3) != ((int(uniforms[3].z) < int(b) ? id : id) & 3)) {
    [forcecase] switch (max(c, 16u) & 7) {
    default: {
      { uint t = a; a = d; d = t; }
      break;
    }
    case 1: {
      c ^= ((uniforms[1].z & 3) != (max(c, 1723727540u) & 3) ? uniforms[2].z : (uint(abs(int(c)))));
      d += uniforms[3].z;
      break;
    }
    case 3: {
      a = (uint(int(d) >> (a & 31)) << ((d & a) & 31));
      break;
    }
    case 5: {
      b += typed[(c / (b | 1)) & 63];
      a = array[(uint(abs(int(uniforms[2].z)))) & 3];
      break;
    }
    }
    [branch] if (((min(c, b) ^ (d & b)) & 1) == 0) {
      b ^= uint(max(int(uint(int(a) >> (a & 31))), int(b)));
      b = uint(min(int(b), int((c << (b & 31)))));
      v += ((v - v) % (u | 2));
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
