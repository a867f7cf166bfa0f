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
  [forcecase] switch (min(uniforms[2].z, v) & 7) {
  case 4: {
    [branch] if ((int(u) >= int(v) ? u : v) < (uniforms[1].z % (619818275u | 2))) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { precise uint t = d; b = t; }
        d ^= uniforms[3].z;
        { precise uint t = uint(max(int((c >= a ? c : c)), int(255u))); b ^= t; }
        u ^= i0;
      } }
    } else {
      a = array[(uniforms[2].z << (v & 31)) & 3];
    }
    [branch] if ((((b >> (3735488043u & 31)) ^ min(d, 4294967280u)) & 1) == 0) { a ^= (max(b, 2080618992u) % (max(b, b) | 2)); discard; }
    break;
  }
  default:
  case 1: {
    c += uint(min(int(v), int((b ^ 2147483647u))));
    break;
  }
  }
  array[(-c) & 3] = (array[d & 3] + (c % (c | 2)));
  [forcecase] switch ((v >> (v & 31)) & 7) {
  case 4: {
    d = ((v << (c & 31)) % (3046705748u | 2));
    [branch] if (((c + d) & 3) != ((u ^ d) & 3)) {
      c += (uint(int(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).w)) << (min(uniforms[3].z, a) & 31));
      { precise uint t = uint(int(double(int(a)))); d += t; }
    }
    break;
  }
  default: {
    c += d;
    [branch] if (array[c & 3] >= typed[v & 63]) {
      [forcecase] switch ((uniforms[1].z << (v & 31)) & 7) {
      case 7:
      case 4: {
        { precise uint t = ((-(float(a) + float(id))) != max((float(a) - (float(a & 0xFFFF) * 0.25)), ((float(c & 0xFFFF) * 0.25) * asfloat(c) + (float(d & 0xFFFF) * 0.25))) ? a : 4129877494u); c = t; }
        d += (countbits(uint(max(int(c), int(1u)))));
        break;
      }
      }
      c = (int((((id ^ c) & 1) == 0 ? d : b)) >= int((id % (2771130891u | 2))) ? max(b, v) : typed[a & 63]);
    }
    break;
  }
  case 0: {
    [forcecase] switch (a & 7) {
    case 2: {
      a ^= array[(d | 2309355232u) & 3];
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[(b < id ? c : v) & 3] = ((c ^ id) + 1080910313u);
        b ^= uniforms[(uint(abs(int(uniforms[1].z)))) & 3].w;
        array[(id % (a | 2)) & 3] = uint(int(uint(int(id) >> (i0 & 31))) >> (b & 31));
      } }
      a ^= d;
      break;
    }
    case 0: {
      a ^= max((a + d), 592610991u);
      break;
    }
    }
    [branch] if (id < uint(max(int(d), int(c)))) {
      [branch] if ((((reversebits(uniforms[2].z)) ^ (uniforms[0].z | 2142776630u)) & 1) == 0) {
        a = uniforms[(reversebits(d)) & 3].w;
        c += source[(id - 0u) % 42].x;
        u += uniforms[(v ^ 1u) & 3].w;
      } else {
        { precise uint t = uint(min(int(uint(int(0.75))), int(a))); a = t; }
        array[(b | 3u) & 3] = uint(min(int(array[u & 3]), int((a >= u ? b : a))));
        b ^= (d ^ b);
        a = (id & 255u);
      }
      [branch] if (int((c | id)) >= int(uniforms[0].z)) {
        { precise uint t = (min(min(double(float(int(c))), double(float(int(c)))), double(u)) == (max(double(int(uniforms[2].z)), double(int(b))) - double(id)) ? id : 1262159974u); c = t; }
        { precise uint t = uint(int(min((0.75 - double(c)), double(float(int(id)))))); d ^= t; }
        { precise uint t = (min(min(-4294967296.5, double(id)), max(double(c), -4294967296.5)) > ((-4294967296.5 - double(float(int(c)))) + max(0.75, 0.75)) ? c : 641u); a ^= t; }
      } else {
        c = (v ^ (firstbitlow(id)));
        c = uint(max(int(uint(max(int(b), int(id)))), int((b << (641u & 31)))));
        d ^= b;
      }
      [branch] if (((uniforms[2].z << (d & 31)) & 3) != ((((c ^ u) & 1) == 0 ? id : c) & 3)) {
        { precise uint t = (double(int(a)) > double(int(v)) ? a : 16777215u); b = t; }
        { precise uint t = uint(int((double(int(uniforms[0].z)) - (double(float(int(id))) * 0.75)))); b ^= t; }
        [branch] if ((((uniforms[0].z ^ uniforms[2].z) ^ (v * 1u)) & 1) == 0) { discard; }
      }
    } else {
      b += uint(int(max(id, c)) >> (uint(max(int(u), int(uniforms[1].z))) & 31));
      array[(firstbithigh(id)) & 3] = (~(((uniforms[1].z ^ d) & 1) == 0 ? id : d));
    }
    break;
  }
  }
  d = ((v >> (3u & 31)) ^ a);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (int((uint(abs(int(v))))) < int((uniforms[3].z & v))) { c = (id << (raw.Load((id & 63) * 4) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uint(max(int(b), int(v))) ^ (uint(abs(int(d))))) & 1) == 0) {
        c = d;
        [branch] if (((b & 16u) & 3) != (uint(max(int(id), int(1654952327u))) & 3)) { d += uint(int(uint(max(int(d), int(id)))) >> (550027548u & 31)); continue; }
        v = i1;
        d ^= ((~a) / ((a | 958766708u) | 1));
      }
      [branch] if (uniforms[v & 3].w < uint(max(int(i1), int(i1)))) { continue; }
      [forcecase] switch ((uint(abs(int(i1)))) & 7) {
      case 0: {
        b = a;
        a += (array[d & 3] & b);
        break;
      }
      case 5:
      case 1:
      case 4: {
        { precise uint t = uint(double(a)); d ^= t; }
        break;
      }
      case 3: {
        b = ((c << (3530136253u & 31)) ^ 5u);
        break;
      }
      default: {
        { uint t = d; d = a; a = t; }
        break;
      }
      }
    } }
    [forcecase] switch (uniforms[0].z & 7) {
    default: {
      [branch] if ((d / (b | 1)) >= array[d & 3]) { b = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      { uint t = b; b = c; c = t; }
      break;
    }
    case 0:
    case 1: {
      [branch] if ((id & 7) < 5) { c ^= b; break; }
      break;
    }
    case 6: {
      c += array[min(b, c) & 3];
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { uint t = d; d = c; c = t; }
        a += b;
      } }
      break;
    }
    }
    u += uniforms[1].z;
    [branch] if (int((v << (i0 & 31))) < int(u)) { continue; }
  } }
  b += uint(max(int(uint(max(int(a), int(b)))), int((c ^ uniforms[2].z))));
  [forcecase] switch ((b << (v & 31)) & 7) {
  case 2:
  case 5:
  case 6: {
    [branch] if (int((d * 0u)) >= int((c ^ 2941715253u))) { discard; }
    [forcecase] switch ((u - 2147483648u) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += b;
      } }
      break;
    }
    case 5: {
      a ^= max(c, max(id, 2u));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = a;
        array[(uint(abs(int(c)))) & 3] = raw.Load(((countbits(b)) & 63) * 4);
      } }
      break;
    }
    case 0:
    case 6: {
      a ^= ((d >> (1164629659u & 31)) * 1u);
      [forcecase] switch (((d & 3) != (d & 3) ? c : d) & 7) {
      case 7: {
        b ^= (b & a);
        v ^= (u ^ 2147483648u);
        break;
      }
      default:
      case 4:
      case 0: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 1: {
        b ^= typed[uint(min(int(uniforms[1].z), int(v))) & 63];
        d = uint(max(int((((id ^ a) & 1) == 0 ? v : c)), int((v % (id | 2)))));
        break;
      }
      }
      break;
    }
    case 1: {
      array[(uint(abs(int(b)))) & 3] = (texels.Load(int3(a & 7, id & 7, 0)).w * 1u);
      array[(c | d) & 3] = (countbits((a % (c | 2))));
      break;
    }
    }
    break;
  }
  case 4:
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d = d;
    } }
    [branch] if (int(uint(max(int(v), int(2147483648u)))) >= int((firstbitlow(uniforms[3].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default: {
    array[v & 3] = (source[u % 42].w - 2147483647u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
