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
  d += uint(min(int((a & 1312701392u)), int(486842875u)));
  [branch] if ((((u & 1840029798u) ^ uint(max(int(v), int(uniforms[0].z)))) & 1) == 0) {
    u = ((v >> (uniforms[3].z & 31)) & uniforms[0].z);
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      u += uint(min(int((uniforms[3].z | 415374415u)), int((uniforms[0].z * 2147483648u))));
      [branch] if (((uniforms[0].z - 16777215u) & 3) != (i0 & 3)) {
        v = uint(min(int(v), int(3721949130u)));
        [branch] if ((max(uniforms[0].z, i0) & 3) != ((i0 / (2318034990u | 1)) & 3)) { continue; }
        u = raw.Load((uint(int(uniforms[1].z) >> (1u & 31)) & 63) * 4);
        c ^= d;
      } else {
        u ^= (max(i0, u) >> ((-u) & 31));
        b = (b | (a + c));
      }
      [branch] if (((array[d & 3] ^ (u + 4294967280u)) & 1) == 0) { v = ((u * u) | 4294967280u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uniforms[0].z ^ (int(i0) >= int(v) ? u : u)) & 1) == 0) {
        c += ((b & 32u) * ((b & 3) != (uniforms[2].z & 3) ? b : id));
      } else {
        array[d & 3] = (firstbithigh(uint(int(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).x))));
        d = (((b & 3u) & 3) != (uint(int(c) >> (64u & 31)) & 3) ? (b >> (id & 31)) : array[id & 3]);
      }
    } }
  } else {
    [forcecase] switch ((reversebits(id)) & 7) {
    case 3:
    case 1:
    case 5:
    default: {
      u += (uint(int(v) >> (u & 31)) ^ max(uniforms[3].z, 3510952891u));
      c ^= ((~c) + (countbits(u)));
      break;
    }
    }
  }
  [forcecase] switch (a & 7) {
  default: {
    [forcecase] switch (id & 7) {
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((uint(max(int(id), int(0u))) ^ (d & b)) & 1) == 0) { b ^= max((~b), (firstbithigh(c))); continue; }
        [branch] if ((id & 7) < 1) { { uint t = c; c = a; a = t; } continue; }
        [branch] if (int(uniforms[b & 3].w) < int(b)) { b ^= d; continue; }
        [branch] if (int((b ^ 956386788u)) < int((id & 65u))) { continue; }
      } }
      break;
    }
    case 4: {
      [branch] if ((c ^ 4001053841u) >= u) {
        c = (array[d & 3] | (id << (31u & 31)));
        c ^= ((c / (d | 1)) % (1u | 2));
        v ^= typed[(v >> (uniforms[1].z & 31)) & 63];
      }
      b ^= (int(uint(min(int(a), int(2692847515u)))) < int(uint(min(int(id), int(a)))) ? (c & 65535u) : b);
      break;
    }
    case 3: {
      u ^= (uniforms[u & 3].w - uint(max(int(v), int(uniforms[1].z))));
      v += ((v ^ 3u) - 3890519095u);
      break;
    }
    case 6: {
      [branch] if ((id & 3) != ((-v) & 3)) {
        a ^= (-((d & 3) != (d & 3) ? d : uniforms[3].z));
        b += (firstbitlow(array[id & 3]));
        a += (u >> (raw.Load((b & 63) * 4) & 31));
        [branch] if (u >= (u & u)) { c += (firstbitlow(min(id, 1415531005u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += (raw.Load((id & 63) * 4) | b);
      } }
      d ^= min(array[d & 3], 5u);
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((v - v) & 7) {
      case 3:
      case 5: {
        v += texels.Load(int3((uniforms[0].z / (1443800307u | 1)) & 7, (int(u) >= int(uniforms[0].z) ? v : u) & 7, 0)).y;
        break;
      }
      case 7: {
        v += (((v ^ i0) & 1) == 0 ? (i0 | i0) : (uniforms[0].z - u));
        v += v;
        break;
      }
      }
      v = uint(min(int((reversebits(v))), int((countbits(i0)))));
      a = d;
      v += (u >= (v / (u | 1)) ? (countbits(u)) : (firstbitlow(uniforms[3].z)));
    } }
    break;
  }
  case 0:
  case 6: {
    [forcecase] switch ((v >> (1975862350u & 31)) & 7) {
    case 1: {
      [forcecase] switch ((int(v) < int(u) ? v : uniforms[3].z) & 7) {
      case 1: {
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).y)) & 3) != (uint(min(int(c), int(b))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((uint(abs(int(v)))) >= (c * 2458111653u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        d ^= array[(u % (a | 2)) & 3];
        break;
      }
      default: {
        { uint t = d; d = c; c = t; }
        break;
      }
      }
      break;
    }
    case 5: {
      v += (min(v, 3142091203u) & uint(int(uniforms[1].z) >> (u & 31)));
      break;
    }
    default: {
      { uint t = b; b = a; a = t; }
      break;
    }
    case 7: {
      array[b & 3] = (-uint(max(int(id), int(d))));
      [branch] if (((id ^ a) & 1) == 0) {
        v = min((v ^ u), min(v, uniforms[0].z));
        b = uniforms[3].z;
        b = id;
        v = (uniforms[1].z << (uniforms[uniforms[2].z & 3].w & 31));
      } else {
        array[(a + uniforms[1].z) & 3] = min(uint(max(int(b), int(u))), (((b ^ id) & 1) == 0 ? id : u));
        [branch] if ((~a) >= (d / (c | 1))) { v ^= (uint(int(u) >> (uniforms[0].z & 31)) << (4125235760u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = uniforms[uniforms[uniforms[1].z & 3].w & 3].w;
      }
      break;
    }
    case 2: {
      v = (v << ((firstbitlow(v)) & 31));
      break;
    }
    }
    break;
  }
  case 7: {
    b += (~min(b, 3867200630u));
    break;
  }
  }
  [forcecase] switch (uniforms[d & 3].w & 7) {
  case 3:
  default:
  case 0:
  case 7: {
    { uint t = a; a = b; b = t; }
    break;
  }
  case 5: {
    [branch] if (int(d) >= int((id << (c & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((u / (v | 1))) >= int((-u))) {
      [branch] if ((u + 2644576286u) >= uniforms[0].z) {
        v = uniforms[(v | uniforms[3].z) & 3].w;
        v ^= ((uniforms[1].z / (v | 1)) & v);
        a += (uint(int(uniforms[3].z) >> (c & 31)) - (~id));
      } else {
        { uint t = d; d = c; c = t; }
        [branch] if (int(((v & 3) != (c & 3) ? v : c)) < int((id & c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a ^= (array[a & 3] / ((b - 2147483648u) | 1));
        u ^= (firstbitlow((i0 / (v | 1))));
        { uint t = a; a = b; b = t; }
        u ^= texels.Load(int3((uniforms[2].z * uniforms[0].z) & 7, raw.Load((u & 63) * 4) & 7, 0)).z;
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a = uint(min(int(v), int(texels.Load(int3(b & 7, a & 7, 0)).x)));
      } }
    } else {
      [branch] if ((id & 7) < 2) {
        a += ((uniforms[1].z * b) & uint(min(int(a), int(2177878651u))));
      }
      c += ((reversebits(a)) - raw.Load((u & 63) * 4));
      [branch] if (int(uniforms[0].z) >= int((firstbithigh(uniforms[2].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 2: {
    [branch] if ((v & 2368626054u) < (uniforms[0].z - 1u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((((u & c) ^ (c >= b ? b : d)) & 1) == 0) {
        [branch] if (((uint(max(int(d), int(1u))) ^ (~b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (int((firstbitlow(id))) >= int((c < a ? c : b))) {
        a ^= id;
        array[uniforms[uniforms[2].z & 3].w & 3] = (int((a >> (3022289798u & 31))) >= int(d) ? (id + c) : d);
        v ^= ((v - 16777215u) % ((v + u) | 2));
        array[v & 3] = (firstbithigh((reversebits(d))));
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u += (u >> (raw.Load((i0 & 63) * 4) & 31));
        [branch] if ((array[v & 3] & 3) != ((v - 72821405u) & 3)) { break; }
      } }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (a >= uint(int(b) >> (id & 31))) { d += (countbits(((id & 7) < 3 ? a : d))); break; }
    [branch] if ((id & 7) < 6) {
      [branch] if (((firstbitlow(a)) & 3) != (uint(min(int(b), int(uniforms[0].z))) & 3)) { { uint t = a; a = d; d = t; } break; }
    } else {
      c = (uint(int(image.SampleLevel(nearest, (float2(b & 7, id & 7) + 0.5) / 8.0, 0).w)) << ((id * 32u) & 31));
      d ^= (a ^ 2931197943u);
      [branch] if ((u << (u & 31)) < u) { { uint t = a; a = c; c = t; } break; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [forcecase] switch ((uniforms[2].z ^ i1) & 7) {
      case 5: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 7: {
        a ^= (int(((id & 3) != (id & 3) ? a : id)) >= int(d) ? (c - a) : (b < v ? b : d));
        [branch] if ((((b >= id ? b : i1) ^ (c & 2189989434u)) & 1) == 0) { a += (countbits((b / (b | 1)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        [branch] if (int(id) >= int(c)) { break; }
        break;
      }
      case 6: {
        v ^= u;
        break;
      }
      default: {
        array[(int(b) < int(uniforms[3].z) ? id : a) & 3] = uint(int(uint(max(int(uniforms[2].z), int(3701307921u)))) >> (2434333789u & 31));
        v = (u / (min(i1, uniforms[0].z) | 1));
        break;
      }
      case 3: {
        a ^= ((countbits(c)) % (max(d, u) | 2));
        [branch] if (int(i0) < int(uniforms[v & 3].w)) { u ^= i0; break; }
        break;
      }
      }
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        u = ((-i1) - (i0 < i0 ? u : i1));
        { uint t = a; a = b; b = t; }
      } }
    } }
    array[(v / (769823893u | 1)) & 3] = (~b);
  } }
  [forcecase] switch (array[a & 3] & 7) {
  case 2: {
    [branch] if ((((c ^ c) ^ (a / (47066527u | 1))) & 1) == 0) {
      array[b & 3] = (int((id - c)) < int(max(b, uniforms[3].z)) ? v : min(b, b));
      v = uint(max(int((uniforms[3].z - uniforms[2].z)), int(uint(max(int(uniforms[0].z), int(u))))));
      a += array[a & 3];
    }
    d ^= (c | (d + c));
    break;
  }
  case 7: {
    u += v;
    b = ((b >= c ? id : u) * min(v, v));
    break;
  }
  }
  u ^= (u | uniforms[uniforms[2].z & 3].w);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
