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
  [branch] if (int((id - c)) < int(uniforms[d & 3].w)) { d += (array[b & 3] >> (1262769001u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        [branch] if (int((((i0 ^ c) & 1) == 0 ? c : a)) < int(uniforms[d & 3].w)) { continue; }
        b ^= ((id + 799508145u) - d);
        [branch] if (min(id, b) < d) { v += uniforms[(firstbithigh(i1)) & 3].w; continue; }
        a ^= max(c, (c / (2318034990u | 1)));
      } }
      [branch] if ((id & 7) < 2) {
        c += (v ^ 1681446127u);
        u = v;
        d += ((b & b) * max(id, 65535u));
        d = (-uint(max(int(v), int(b))));
      } else {
        [branch] if ((v ^ u) >= (uint(abs(int(i1))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u += ((i1 ^ uniforms[0].z) * 32u);
    } }
    [branch] if ((id >> (32u & 31)) < array[a & 3]) { { uint t = a; a = c; c = t; } continue; }
  } }
  array[(d * b) & 3] = id;
  b = ((a * 963741334u) ^ source[id % 42].x);
  [branch] if (uint(max(int(b), int(id))) < (((b ^ a) & 1) == 0 ? d : id)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 3) { break; }
    } }
    v += (u >> (uint(int(v) >> (2958368534u & 31)) & 31));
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
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
