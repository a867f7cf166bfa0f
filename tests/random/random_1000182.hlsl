cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((id ^ array[b & 3]) & 1) == 0) {
    [branch] if (int(a) >= int((c * c))) { a += ((-a) | 3131819367u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [forcecase] switch (uniforms[2].z & 7) {
  case 5: {
    b += ((c * v) % (uint(int(uniforms[3].z) >> (16777215u & 31)) | 2));
    break;
  }
  default: {
    [branch] if (int((id % (a | 2))) < int(uint(int(b) >> (u & 31)))) {
      [branch] if ((max(c, u) & 3) != (uint(min(int(v), int(3u))) & 3)) {
        b ^= (array[id & 3] & (uniforms[3].z ^ 3899739696u));
      }
      [forcecase] switch (a & 7) {
      case 0:
      default:
      case 2: {
        d ^= min(typed[b & 63], 1108050726u);
        b = d;
        break;
      }
      case 7: {
        a ^= ((firstbitlow(d)) % ((d + 3u) | 2));
        break;
      }
      }
      b = uint(min(int((b * b)), int(0u)));
    }
    [forcecase] switch (min(c, id) & 7) {
    case 6: {
      array[(b & 883862992u) & 3] = array[max(c, 2147483648u) & 3];
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a ^= ((a & u) * (c >> (d & 31)));
        c += (array[d & 3] - (b ^ d));
        b ^= typed[(~b) & 63];
      } }
      u ^= (uint(max(int(v), int(u))) >= (((v ^ v) & 1) == 0 ? u : uniforms[1].z) ? uniforms[u & 3].w : uint(min(int(u), int(1394019397u))));
      break;
    }
    }
    break;
  }
  case 0: {
    { uint t = a; a = d; d = t; }
    break;
  }
  case 3: {
    { uint t = d; d = a; a = t; }
    [forcecase] switch (uint(max(int(v), int(v))) & 7) {
    case 0: {
      u += (((min(v, uniforms[3].z) ^ max(uniforms[1].z, u)) & 1) == 0 ? (v << (u & 31)) : min(uniforms[3].z, uniforms[3].z));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (((id >= c ? c : c) & 3) != (uniforms[a & 3].w & 3)) { break; }
        [branch] if ((v << (v & 31)) >= (u ^ i0)) { b = (array[d & 3] * id); continue; }
        c += ((((d ^ v) & 1) == 0 ? uniforms[0].z : id) ^ (countbits(c)));
        d += id;
      } }
      break;
    }
    case 4: {
      c = max((~c), 1081346845u);
      [forcecase] switch (array[b & 3] & 7) {
      case 3: {
        [branch] if (uint(int(a) >> (a & 31)) >= (int(v) < int(v) ? id : a)) { d = (max(b, d) << (255u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= (((b & 3) != (d & 3) ? d : id) & (b | 65u));
        break;
      }
      case 0:
      default: {
        v ^= (uint(abs(int((u < v ? uniforms[0].z : uniforms[0].z)))));
        b ^= (countbits(((id & 3) != (c & 3) ? a : b)));
        break;
      }
      }
      break;
    }
    case 6: {
      a ^= ((d - 32u) / ((reversebits(d)) | 1));
      b += uint(max(int((d / (a | 1))), int(uint(int(c) >> (3414748399u & 31)))));
      break;
    }
    default: {
      a += uint(max(int(id), int(2574708125u)));
      break;
    }
    }
    break;
  }
  case 6: {
    a = typed[u & 63];
    break;
  }
  }
  [branch] if (int(uniforms[u & 3].w) >= int((uniforms[3].z & 3716893598u))) {
    [forcecase] switch ((b + uniforms[1].z) & 7) {
    case 6: {
      [branch] if (int((d + a)) >= int(b)) {
        array[(b / (d | 1)) & 3] = array[c & 3];
        b += (firstbitlow((c ^ b)));
        d ^= (((uniforms[1].z & 3) != (a & 3) ? b : c) + raw.Load((c & 63) * 4));
        b ^= id;
      } else {
        [branch] if (int((int(u) < int(u) ? u : v)) >= int((v / (1750229753u | 1)))) { b += ((b + d) / (32u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += ((v ^ 4133371008u) >> (2147483648u & 31));
      }
      break;
    }
    case 4: {
      b ^= (int(id) >= int((d << (b & 31))) ? (int(a) >= int(c) ? id : c) : (c << (b & 31)));
      u = (v | (v / (uniforms[3].z | 1)));
      break;
    }
    default: {
      [branch] if (int(max(b, 1718924285u)) >= int((a - 5u))) { d += source[(firstbithigh(b)) % 42].x; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v += source[(v % (4289960205u | 2)) % 42].w;
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v = (((uint(max(int(uniforms[1].z), int(i0))) ^ v) & 1) == 0 ? (v ^ 3128724746u) : (u % (u | 2)));
        d += ((d < id ? a : d) - (c % (3633226669u | 2)));
        d ^= (a * 2513686500u);
        [branch] if ((uint(int(u) >> (2147483648u & 31)) & 3) != ((u & v) & 3)) { continue; }
      } }
      break;
    }
    }
  } else {
    d ^= uint(int(uint(max(int(b), int(2u)))) >> (uint(max(int(d), int(u))) & 31));
  }
  a ^= ((a ^ 3u) ^ (firstbithigh(d)));
  [branch] if ((uint(max(int(v), int(v))) & 3) != ((v | uniforms[3].z) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d = (id & (c + 3u));
        [branch] if ((id & 3) != (typed[d & 63] & 3)) { u = uint(int((uniforms[1].z | i1)) >> (uint(min(int(v), int(i1))) & 31)); break; }
        b += v;
      } }
      b += (~(a + id));
      c += ((countbits(a)) / ((c >> (a & 31)) | 1));
    } }
    v += ((u < u ? v : uniforms[0].z) * uint(max(int(u), int(uniforms[2].z))));
    [branch] if (int((uint(abs(int(c))))) < int((c ^ b))) {
      [branch] if (b < v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((b ^ b) & 3) != (array[b & 3] & 3)) {
        { uint t = c; c = d; d = t; }
        v = (uniforms[u & 3].w < v ? uniforms[v & 3].w : u);
        b ^= raw.Load(((~id) & 63) * 4);
        b = b;
      } else {
        c = uint(max(int((a ^ id)), int(16u)));
        u ^= ((u & 3) != (max(u, 65u) & 3) ? (u % (u | 2)) : source[uniforms[0].z % 42].x);
        u ^= (~(uniforms[1].z | v));
        b += b;
      }
      b = ((c - 1087779868u) ^ (c * c));
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = (uint(max(int(v), int(0u))) * (uniforms[3].z & u));
        b ^= uint(min(int(min(a, id)), int((id + 2680562840u))));
      } }
    }
    b ^= ((d * v) & 2272870633u);
  } else {
    [branch] if ((d >> (d & 31)) < (reversebits(d))) {
      [branch] if (((u % (u | 2)) & 3) != ((v * u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += ((firstbithigh(d)) * array[b & 3]);
      [branch] if (((a ^ ((d & 3) != (d & 3) ? d : d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [forcecase] switch ((d | 1u) & 7) {
      case 5: {
        u += uniforms[(reversebits(u)) & 3].w;
        break;
      }
      case 3: {
        u ^= (v >> (296447208u & 31));
        break;
      }
      case 7: {
        u ^= min(uint(min(int(u), int(2128355711u))), (uniforms[1].z / (uniforms[3].z | 1)));
        d += ((uniforms[0].z << (b & 31)) ^ c);
        break;
      }
      case 0:
      default: {
        array[min(c, u) & 3] = a;
        break;
      }
      case 6: {
        v += source[u % 42].w;
        break;
      }
      }
      v = (uint(abs(int((uniforms[1].z * v)))));
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (int(max(a, 2709428941u)) < int(array[i1 & 3])) { continue; }
      [branch] if (((u * i1) & 3) != (uniforms[0].z & 3)) {
        [branch] if ((uniforms[3].z | d) >= uint(max(int(a), int(i1)))) { v += (uniforms[u & 3].w % ((uniforms[2].z / (7u | 1)) | 2)); continue; }
        array[a & 3] = max(i1, (d ^ a));
      } else {
        [branch] if (int((d & a)) < int(uint(int(id) >> (1266936439u & 31)))) { a ^= uint(min(int((int(a) >= int(a) ? b : d)), int((-c)))); continue; }
        [branch] if ((id & 7) < 2) { break; }
      }
    } }
    [branch] if (int(uint(min(int(uniforms[0].z), int(i0)))) < int((u >> (v & 31)))) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 33) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 1) % 42];
  result[id] = r;
}
