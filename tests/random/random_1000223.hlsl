cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= b;
  [branch] if ((array[v & 3] & 3) != (max(id, d) & 3)) { a = (~(id | d)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = u; a = t; }
  u += ((uniforms[1].z + 16777215u) << (2147483648u & 31));
  b = (uint(int(d) >> (d & 31)) + id);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((((i0 * v) ^ (i0 + i1)) & 1) == 0) { continue; }
      [branch] if (d >= u) { { precise uint t = d; d = t; } continue; }
      a += ((d >> (id & 31)) & uint(max(int(a), int(c))));
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((d >> (d & 31)) & 7) {
  case 1:
  case 0: {
    [branch] if (((u >> (uniforms[0].z & 31)) & 3) != (min(uniforms[2].z, u) & 3)) {
      [branch] if (min(v, b) >= array[a & 3]) {
        b = (firstbitlow((a >= uniforms[1].z ? v : v)));
        array[(uniforms[3].z + v) & 3] = uint(min(int((d - 64u)), int((d % (2147483648u | 2)))));
        array[d & 3] = ((id % (id | 2)) + 2u);
        a ^= uniforms[1].z;
      } else {
        c += min(min(d, 631445175u), (b / (1524484919u | 1)));
        array[uniforms[3].z & 3] = id;
        { uint t = d; d = a; a = t; }
        b += (-(d >= id ? a : id));
      }
      c = array[(uniforms[2].z & 3303088199u) & 3];
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c = (uint(min(int(d), int(0u))) * d);
        b ^= (max(d, 4086621853u) & (a ^ id));
      } }
      d = min((b - id), (b << (id & 31)));
    } else {
      [forcecase] switch (uint(int(d) >> (2147483648u & 31)) & 7) {
      default:
      case 2: {
        c ^= a;
        break;
      }
      case 5: {
        { precise uint t = uint(max(int(uint(min(int(d), int(266055113u)))), int(a))); a = t; }
        array[(d << (v & 31)) & 3] = (array[a & 3] - 1282193900u);
        break;
      }
      case 7: {
        { precise uint t = id; d = t; }
        break;
      }
      case 3: {
        a = ((id & 7) < 4 ? (((b ^ b) & 1) == 0 ? a : id) : a);
        d ^= ((a | c) ^ (((a ^ c) & 1) == 0 ? id : d));
        break;
      }
      case 6: {
        u = ((int(v) < int(u) ? uniforms[0].z : u) & 2147483648u);
        c += array[id & 3];
        break;
      }
      }
      d += ((id + a) >> (b & 31));
    }
    [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (((uniforms[uniforms[2].z & 3].w ^ i0) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    break;
  }
  default:
  case 7: {
    [branch] if (int(u) >= int((uniforms[3].z + b))) {
      { precise uint t = (int((c < c ? c : u)) < int(uniforms[3].z) ? d : u); c ^= t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((array[id & 3] & 3) != (a & 3)) { d += uint(int((i0 / (uniforms[1].z | 1))) >> ((d / (id | 1)) & 31)); continue; }
        { precise uint t = uint(min(int(i0), int(5u))); c = t; }
        [branch] if ((id & 7) < 2) { b ^= (reversebits((id & 1291243241u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (max(a, id) < (b ^ u)) { continue; }
        { precise uint t = (firstbithigh(uniforms[a & 3].w)); c = t; }
        a += (id - 2463101994u);
        { precise uint t = a; b ^= t; }
      } }
      [forcecase] switch ((id + b) & 7) {
      case 5:
      case 6: {
        [branch] if (((firstbithigh(v)) & 3) != (max(a, uniforms[2].z) & 3)) { d ^= ((uniforms[1].z << (1487223954u & 31)) - max(d, b)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += uniforms[uniforms[0].z & 3].w;
        break;
      }
      default: {
        d = array[(id % (uniforms[3].z | 2)) & 3];
        break;
      }
      }
    } else {
      [forcecase] switch (uint(max(int(v), int(v))) & 7) {
      case 0: {
        { precise uint t = array[(a ^ b) & 3]; c ^= t; }
        break;
      }
      case 7: {
        { precise uint t = (int((d / (3u | 1))) >= int(((id & 7) < 4 ? d : u)) ? (c | c) : (~b)); a ^= t; }
        { uint t = d; d = c; c = t; }
        break;
      }
      case 1: {
        { uint t = c; c = b; b = t; }
        break;
      }
      default:
      case 3: {
        v += min(u, (u | uniforms[2].z));
        c += ((firstbitlow(id)) % (2u | 2));
        break;
      }
      }
      { uint t = b; b = c; c = t; }
    }
    break;
  }
  }
  [forcecase] switch ((c | id) & 7) {
  case 7: {
    d ^= (int(uniforms[id & 3].w) >= int((c ^ a)) ? (d * 1788703704u) : uint(min(int(id), int(3923633384u))));
    break;
  }
  case 0: {
    { precise uint t = (uint(max(int(id), int(c))) + 1329871102u); d ^= t; }
    break;
  }
  }
  { uint t = a; a = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { uint t = b; b = d; d = t; }
      [branch] if ((uniforms[i0 & 3].w & 3) != (uint(int(uniforms[2].z) >> (365010001u & 31)) & 3)) { u += max(v, 7u); break; }
      a += (int((id | 3732817003u)) >= int((~u)) ? array[b & 3] : (id & d));
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        c ^= ((b & 3827062637u) * b);
        a = (-uniforms[d & 3].w);
      } }
    } }
  } }
  [branch] if (int(uint(max(int(b), int(d)))) < int(array[b & 3])) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint t = c; c = b; b = t; }
      u += (uint(min(int(u), int(641u))) % ((v ^ 3578156374u) | 2));
      [branch] if (int(uint(int(v) >> (358387760u & 31))) < int(uint(max(int(i0), int(80820208u))))) {
        b += a;
        b += (max(b, b) % (65535u | 2));
        array[(b >> (2921340086u & 31)) & 3] = ((((firstbitlow(a)) ^ uint(max(int(c), int(id)))) & 1) == 0 ? (b * 3u) : (c & d));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = a; a = b; b = t; }
      } }
    } }
    [branch] if ((uniforms[d & 3].w & 3) != (a & 3)) {
      b += min(max(c, 3u), 65535u);
      [branch] if (int(uint(int(u) >> (65535u & 31))) < int(uniforms[id & 3].w)) {
        array[uniforms[2].z & 3] = (uint(int(d) >> (1139122629u & 31)) * a);
        a = a;
        array[(v & 1685280477u) & 3] = v;
        { precise uint t = ((a % (b | 2)) % ((reversebits(v)) | 2)); b ^= t; }
      } else {
        u ^= uniforms[1].z;
        { precise uint t = (((d / (a | 1)) & 3) != ((v | b) & 3) ? c : (a << (a & 31))); c ^= t; }
        a += c;
      }
      { uint t = d; d = b; b = t; }
    } else {
      { precise uint t = uint(max(int(c), int((d * c)))); a += t; }
      u += min((u | v), (u / (3994690801u | 1)));
      { precise uint t = (int(v) >= int((d << (id & 31))) ? (a + 0u) : (a / (16u | 1))); b += t; }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a ^= d;
      [branch] if (int((int(u) < int(v) ? v : i0)) >= int(uniforms[i0 & 3].w)) { continue; }
      c = c;
    } }
    [forcecase] switch (min(id, id) & 7) {
    default: {
      { uint t = b; b = c; c = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a ^= (a >> (min(a, 2u) & 31));
      } }
      break;
    }
    case 1: {
      c ^= c;
      break;
    }
    case 0: {
      [branch] if ((d - v) >= uint(int(a) >> (b & 31))) {
        [branch] if ((b & 3) != (uint(max(int(v), int(2u))) & 3)) { { precise uint t = (~((d & 3) != (c & 3) ? id : id)); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = ((array[b & 3] & 3) != (min(c, uniforms[1].z) & 3) ? (d << (2750896467u & 31)) : (b >> (id & 31)));
      }
      [branch] if (int(min(v, u)) < int(min(v, v))) {
        { precise uint t = (uniforms[2].z * 3510284057u); a += t; }
        c += uint(int((id * 2209355950u)) >> (65535u & 31));
      }
      break;
    }
    case 7: {
      { uint t = c; c = b; b = t; }
      [branch] if (((uniforms[1].z ^ (int(uniforms[1].z) < int(d) ? id : d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    b ^= min(c, d);
    d ^= (firstbithigh(((u & 3) != (v & 3) ? id : c)));
  }
  { precise uint t = (int(a) >= int(b) ? (v - c) : uint(float(int(a)))); b += t; }
  [branch] if ((u - uniforms[0].z) < (uniforms[1].z | u)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((uint(min(int(i0), int(3027852049u))) ^ uniforms[1].z) & 1) == 0) { u += ((firstbithigh(v)) | (uniforms[3].z % (32u | 2))); continue; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((u & 3) != (min(i0, v) & 3)) {
        a ^= (uint(abs(int(max(d, 1290341067u)))));
        d ^= (firstbitlow((~c)));
      }
      [branch] if (int(i0) < int((u ^ 255u))) {
        [branch] if (int(min(id, a)) >= int((id / (v | 1)))) { { uint t = c; c = b; b = t; } break; }
      }
    } }
  } else {
    { precise uint t = (array[id & 3] & 5u); d ^= t; }
    [branch] if ((id & 7) < 2) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((firstbithigh(i0))) >= int((v & 382396903u))) { c = (uint(int(c) >> (5u & 31)) < (id * 5u) ? d : max(id, 1962926007u)); continue; }
        array[(c / (a | 1)) & 3] = c;
        array[b & 3] = (d >> ((firstbithigh(id)) & 31));
        c ^= ((b >> (d & 31)) ^ ((b & 3) != (a & 3) ? c : c));
      } }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 3) {
      { precise uint t = (uint(min(int(id), int(id))) << ((a + 3297075508u) & 31)); c += t; }
      [branch] if (uint(min(int(uniforms[0].z), int(2147483648u))) < c) { array[uniforms[d & 3].w & 3] = d; continue; }
    }
    [branch] if (((v | u) & 3) != (uniforms[u & 3].w & 3)) { continue; }
  } }
  v ^= ((v & v) | 641u);
  [branch] if ((d % (u | 2)) < id) {
    b ^= (uint(min(int(id), int(a))) >> (d & 31));
    [branch] if (((-b) & 3) != (min(c, a) & 3)) {
      [branch] if (d < (int(v) < int(c) ? v : d)) {
        b += b;
        u ^= ((v / (1262777004u | 1)) & 4042657718u);
        { precise uint t = max(id, 1235619771u); d += t; }
      } else {
        { precise uint t = ((id >= b ? a : id) ^ uint(min(int(c), int(c)))); d ^= t; }
        d = max((firstbitlow(id)), (d << (b & 31)));
      }
      [branch] if ((v | uniforms[0].z) >= (v << (2389801451u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a += a;
    } else {
      array[(id & 641u) & 3] = a;
      d = (~(firstbithigh(d)));
    }
  } else {
    d = min((a + id), (v + 2240728093u));
    { precise uint t = max(max(b, 4294967280u), min(b, 2137707446u)); b = t; }
    a += uint(min(int(uint(max(int(d), int(2834158914u)))), int(3u)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((uniforms[0].z / (u | 1))) < int(uint(max(int(i0), int(5u))))) {
        d ^= b;
        a += (id - c);
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = a; a += t; }
        array[(-id) & 3] = ((b - 16u) % (uint(min(int(b), int(i1))) | 2));
        { precise uint t = b; d += t; }
        a += (firstbitlow((-c)));
      } }
      v += uint(max(int((uniforms[1].z ^ u)), int((firstbitlow(uniforms[2].z)))));
    } }
  }
  [forcecase] switch ((id + b) & 7) {
  case 1: {
    [forcecase] switch (max(v, id) & 7) {
    case 1:
    default:
    case 6: {
      [branch] if (((b % (674209544u | 2)) & 3) != (uint(min(int(v), int(d))) & 3)) {
        a = ((c + 2892546803u) ^ (int(a) >= int(c) ? a : c));
      } else {
        c ^= ((id + 2659117505u) | (u << (v & 31)));
      }
      a ^= (countbits((d & 255u)));
      break;
    }
    }
    [branch] if ((id << (b & 31)) < uint(min(int(id), int(d)))) { { precise uint t = ((d << (id & 31)) ^ uint(int(d) >> (3761991360u & 31))); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 2: {
    array[(d * 2423869465u) & 3] = (-v);
    break;
  }
  }
  [branch] if (int((d + 5u)) < int((id | a))) {
    c ^= d;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 58;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
