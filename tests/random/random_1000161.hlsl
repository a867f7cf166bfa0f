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
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    a = typed[id & 63];
  } }
  [branch] if (((a ^ d) & 3) != ((uint(abs(int(uniforms[3].z)))) & 3)) {
    [forcecase] switch ((d - a) & 7) {
    case 4: {
      d = min(uint(min(int(d), int(388818994u))), ((id & 7) < 2 ? v : c));
      break;
    }
    case 3:
    default: {
      a ^= d;
      break;
    }
    case 7: {
      a ^= ((d | d) >> (4286138210u & 31));
      break;
    }
    case 2: {
      [branch] if (((countbits(d)) & 3) != (uniforms[0].z & 3)) {
        v ^= v;
        [branch] if ((((uniforms[2].z / (65535u | 1)) ^ (uniforms[1].z & 1975372956u)) & 1) == 0) { d += a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= ((d / (31u | 1)) / (3295456908u | 1));
        array[(a * 176272964u) & 3] = a;
      } else {
        c = (int((firstbithigh(b))) < int(uint(max(int(d), int(497099352u)))) ? b : (d ^ a));
      }
      [branch] if ((uniforms[0].z * uniforms[1].z) >= v) {
        { uint t = d; d = b; b = t; }
        b ^= a;
        a ^= c;
        { uint t = d; d = b; b = t; }
      } else {
        u = ((u * 963741334u) ^ typed[uniforms[1].z & 63]);
        b += (firstbithigh(uint(int(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).x))));
        d = (((b & 3u) & 3) != (uint(int(c) >> (64u & 31)) & 3) ? (b >> (id & 31)) : array[id & 3]);
        array[(id / (c | 1)) & 3] = ((a - 4294967280u) / (uniforms[id & 3].w | 1));
      }
      break;
    }
    }
  } else {
    [forcecase] switch (uniforms[2].z & 7) {
    case 7: {
      [branch] if (((a ^ uniforms[3].z) & 1) == 0) {
        u = (int(uniforms[3].z) >= int(uint(max(int(uniforms[0].z), int(v)))) ? (uniforms[0].z >= v ? uniforms[3].z : uniforms[2].z) : (u | v));
        array[(d * 16u) & 3] = (firstbithigh((a << (2656509254u & 31))));
        c ^= array[min(v, d) & 3];
      } else {
        b += ((a ^ 550849681u) - b);
      }
      { uint t = c; c = b; b = t; }
      break;
    }
    case 2: {
      u = (u ^ uint(int(v) >> (uniforms[2].z & 31)));
      [branch] if ((b & c) >= (d & a)) {
        v = (u - uniforms[u & 3].w);
        v ^= (texels.Load(int3(v & 7, uniforms[2].z & 7, 0)).y >> (641u & 31));
        { uint t = a; a = c; c = t; }
      } else {
        v = ((firstbitlow(v)) ^ 1960579243u);
      }
      break;
    }
    }
    d ^= array[(id * 3470377045u) & 3];
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (uint(min(int(c), int(id))) >= i0) {
        a ^= (((b | b) & 3) != ((id | 2u) & 3) ? array[uniforms[1].z & 3] : (i0 * i0));
      } else {
        c = ((v & uniforms[3].z) / (((b & 3) != (c & 3) ? id : d) | 1));
        d += id;
      }
      b += (firstbitlow(array[id & 3]));
      [branch] if (int((v >> (b & 31))) >= int((a & 16u))) {
        [branch] if (u >= (u & u)) { c += (firstbitlow(min(id, 1415531005u))); continue; }
        array[((uniforms[3].z & 3) != (d & 3) ? id : b) & 3] = uniforms[1].z;
      } else {
        [branch] if ((i0 << (uniforms[1].z & 31)) >= (firstbithigh(v))) { continue; }
      }
    } }
  }
  [forcecase] switch ((uniforms[0].z - 64u) & 7) {
  case 7: {
    b ^= (countbits(texels.Load(int3(a & 7, b & 7, 0)).w));
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v ^= i0;
        d ^= array[id & 3];
        d = c;
      } }
    } }
    [branch] if (int((((uniforms[0].z ^ u) & 1) == 0 ? uniforms[0].z : u)) >= int(uniforms[v & 3].w)) {
      u += (firstbitlow((u - uniforms[3].z)));
    } else {
      v += (v * 3164157873u);
      v += u;
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      u ^= v;
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        d ^= raw.Load(((a - c) & 63) * 4);
        [branch] if (i1 < (reversebits(v))) { v += ((u < i1 ? uniforms[3].z : u) | raw.Load((u & 63) * 4)); continue; }
      } }
      [branch] if ((array[a & 3] & 3) != (c & 3)) { b = (uint(abs(int((uniforms[3].z * b))))); continue; }
    } }
    v ^= u;
    break;
  }
  }
  [branch] if (((uniforms[2].z ^ v) & 3) != (((u & 3) != (uniforms[2].z & 3) ? v : v) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((u / (5u | 1)) & 3) != ((v & u) & 3)) {
    u ^= ((((countbits(v)) ^ (uniforms[3].z % (v | 2))) & 1) == 0 ? v : (int(uniforms[1].z) < int(v) ? v : u));
    [branch] if ((((c - a) ^ uniforms[3].z) & 1) == 0) {
      b ^= (d ^ b);
      [forcecase] switch (a & 7) {
      case 2:
      case 4: {
        array[uint(min(int(c), int(b))) & 3] = ((d / (d | 1)) + d);
        break;
      }
      default: {
        c += c;
        break;
      }
      case 7: {
        d ^= (uint(int(a) >> (a & 31)) << (4003273019u & 31));
        break;
      }
      case 6: {
        array[c & 3] = ((c >> (2121080444u & 31)) + (c / (b | 1)));
        break;
      }
      }
    }
  } else {
    c += c;
    b = array[array[c & 3] & 3];
    { uint t = b; b = c; c = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
