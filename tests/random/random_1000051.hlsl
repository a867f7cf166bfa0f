cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += min((a | b), 16u);
  v ^= u;
  d ^= (uint(max(int(a), int(id))) < array[c & 3] ? uint(min(int(d), int(b))) : (((d ^ c) & 1) == 0 ? d : d));
  a ^= (countbits(c));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((min(u, u) & 3) != (u & 3)) {
    [branch] if ((uniforms[0].z - u) < (c >= d ? v : v)) {
      [branch] if (int(u) >= int((countbits(u)))) {
        c ^= uint(min(int((c & u)), int((b >= u ? b : c))));
        array[(d >> (1772222183u & 31)) & 3] = (uint(max(int(b), int(233260258u))) ^ 2844567900u);
        v += max(u, (uniforms[1].z | 16777215u));
        u += (int((uniforms[3].z | 474590324u)) < int(u) ? (uniforms[2].z << (1u & 31)) : (uniforms[2].z >> (uniforms[1].z & 31)));
      }
      [forcecase] switch (uint(min(int(id), int(1615843369u))) & 7) {
      default: {
        array[(b % (16u | 2)) & 3] = ((max(b, c) & 3) != (array[b & 3] & 3) ? (b | 1932653165u) : (c ^ b));
        break;
      }
      case 6: {
        v ^= ((((v & 4294967280u) ^ (uniforms[0].z ^ 7u)) & 1) == 0 ? (firstbithigh(uniforms[0].z)) : (int(uniforms[2].z) >= int(uniforms[2].z) ? v : u));
        d = c;
        break;
      }
      case 3: {
        array[b & 3] = ((-c) / (3u | 1));
        d = ((d + 890742730u) & max(b, 1364411086u));
        break;
      }
      case 7: {
        c += (int(b) < int(uint(int(id) >> (b & 31))) ? min(a, 4294967280u) : (b * u));
        u += ((((reversebits(uniforms[1].z)) ^ (-uniforms[0].z)) & 1) == 0 ? (uniforms[2].z % (v | 2)) : min(uniforms[1].z, 953498065u));
        break;
      }
      case 2: {
        d += (firstbitlow((b * 1468316602u)));
        break;
      }
      }
      u = (max(uniforms[2].z, 3279249761u) & 4294967280u);
      c ^= ((id + b) + 620839365u);
    } else {
      v ^= max(uniforms[0].z, uint(max(int(v), int(v))));
      [branch] if ((v - v) >= uint(min(int(u), int(3487888602u)))) { c = ((c * b) | 1681282386u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((c & d) < uint(int(id) >> (3088808028u & 31))) { v ^= uniforms[2].z; break; }
    } }
    [branch] if ((d % (id | 2)) < (countbits(c))) { u ^= max((countbits(uniforms[2].z)), 417452511u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = a; a = d; d = t; }
  }
  v += uniforms[0].z;
  [branch] if (int((uniforms[3].z % (2147483648u | 2))) >= int(uniforms[2].z)) {
    v += (((reversebits(v)) & 3) != (uint(max(int(uniforms[1].z), int(u))) & 3) ? (u / (uniforms[1].z | 1)) : v);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = a; a = d; d = t; }
      [branch] if (((firstbithigh(c)) & 3) != ((b << (a & 31)) & 3)) { break; }
    } }
    [forcecase] switch ((c + b) & 7) {
    case 7: {
      v = ((v << (u & 31)) % ((v ^ v) | 2));
      break;
    }
    case 2: {
      u += ((v + 518384522u) ^ (~u));
      break;
    }
    case 0: {
      d = uint(min(int((firstbitlow(id))), int(uint(min(int(u), int(757531215u))))));
      break;
    }
    case 3: {
      v ^= u;
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((a << (3809700706u & 31)) ^ uint(max(int(id), int(345788145u)))) & 1) == 0) { d ^= uniforms[array[d & 3] & 3].w; continue; }
        b ^= array[(id - c) & 3];
      } }
      [branch] if (int((a - d)) >= int(((id & 3) != (d & 3) ? d : v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      [branch] if ((((id / (2319651523u | 1)) ^ (d << (4294967280u & 31))) & 1) == 0) {
        a ^= v;
        a = uniforms[(a - c) & 3].w;
      } else {
        d += (d / (u | 1));
      }
      break;
    }
    }
    d = uint(min(int((a & 2048135890u)), int(3309460008u)));
  } else {
    [branch] if ((((id & a) ^ d) & 1) == 0) {
      [forcecase] switch (u & 7) {
      case 0: {
        d ^= ((reversebits(a)) ^ (b - 1103465510u));
        u = (uniforms[u & 3].w + (v & 2171126769u));
        break;
      }
      case 6: {
        a = uint(int((c - b)) >> (1271501617u & 31));
        u += min((uniforms[3].z & 2u), (firstbitlow(v)));
        break;
      }
      }
      [forcecase] switch ((v - 2u) & 7) {
      default: {
        a = (uniforms[a & 3].w / (d | 1));
        break;
      }
      case 6: {
        d ^= id;
        break;
      }
      case 4: {
        v += uniforms[0].z;
        array[a & 3] = (max(a, 5u) | 3244844414u);
        break;
      }
      }
      [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != ((u + 1385350701u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(uint(max(int(uniforms[2].z), int(uniforms[3].z)))) >= int((d * 1506152804u))) {
        v ^= v;
        c ^= b;
      } else {
        b += (u * 2u);
        a ^= ((c ^ 2800932484u) + 1500991539u);
      }
    }
    { uint t = d; d = b; b = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((v % (3616356192u | 2)) & 3) != (uniforms[u & 3].w & 3)) { break; }
    [forcecase] switch (uint(int(c) >> (a & 31)) & 7) {
    case 7:
    default: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v = i1;
        [branch] if ((-v) < i1) { b = ((firstbitlow(d)) | (b << (b & 31))); continue; }
      } }
      break;
    }
    case 5: {
      array[(c + id) & 3] = (uint(max(int(b), int(c))) + 2147483647u);
      c ^= uniforms[(d | b) & 3].w;
      break;
    }
    }
    [branch] if ((b & 3) != (((b & 3) != (uniforms[1].z & 3) ? a : d) & 3)) { d ^= i0; continue; }
  } }
  [branch] if ((((a / (b | 1)) ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = c; c = a; a = t; }
  v += ((uniforms[1].z << (4000135721u & 31)) >= (countbits(uniforms[1].z)) ? (uint(abs(int(v)))) : (v | 65u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
